// The nesting count that guards the XML reader against deep documents must
// see every element the reader sees: for any text the reader accepts, the
// count is the depth of the tree it builds.
#include <core/file/xml_limits.h>

#include <rapidxml/rapidxml.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

int treeDepth(const rapidxml::xml_node<>* node)
{
    int deepest = 0;
    for (const auto* child = node->first_node(); child != nullptr; child = child->next_sibling())
        if (child->type() == rapidxml::node_element)
            deepest = std::max(deepest, 1 + treeDepth(child));
    return deepest;
}

// The depth of the tree the reader builds; nullopt when it refuses the text.
std::optional<int> readerDepth(const std::string& text)
{
    std::vector<char> buffer(text.begin(), text.end());
    buffer.push_back('\0');
    // One document for all calls: it holds a large memory pool.
    static rapidxml::xml_document<> document;
    document.clear();
    try {
        document.parse<0>(buffer.data());
    } catch (const rapidxml::parse_error&) {
        return std::nullopt;
    }
    return treeDepth(&document);
}

// Pieces that hide or fake tags: each is something the reader skips whole,
// so any '<' or '>' inside must not count.
const char* const decorations[] = {
    "text",
    " \t\r\n",
    "&amp;&#60;&#x3e;",
    "<!-- <c> </c> <d/> -- > -->",
    "<![CDATA[ <c> ]] </c> ]]>",
    "<?pi <c> ? > ?>",
    "<?xml version=\"1.0\"?>",
    "<!DOCTYPE r [ <!ELEMENT c ANY> [<c>] ]>",
    "<!DOCTYPE r>",
    "<!other <c>>",
    "<!- <c> >",
};
const char* const attributes[] = {
    "",
    " x=\"1\"",
    " x='>'",
    " x=\"/>\" y='<c>'",
    " x = \"'\" y = '\"'",
    "\tx=\"a\"y='b'",
};
const char* const names[] = {"a", "b\"c", "d'e", "f<g", "h!i", "j=k"};

// A random document of well-formed shape, then (sometimes) a few characters
// changed, so that both accepted and refused texts come out.
std::string randomDocument(std::mt19937& random)
{
    auto pick = [&](const auto& table) {
        return std::string(table[std::uniform_int_distribution<std::size_t>(0, std::size(table) - 1)(random)]);
    };
    std::string text;
    if (random() % 3 == 0)
        text += pick(decorations);
    std::vector<std::string> open;
    const int steps = 1 + static_cast<int>(random() % 40);
    for (int i = 0; i < steps; ++i) {
        switch (random() % 5) {
        case 0:
        case 1: {
            const std::string name = pick(names);
            text += "<" + name + pick(attributes) + (random() % 4 == 0 ? " " : "");
            if (random() % 4 == 0) {
                text += "/>";
            } else {
                text += ">";
                open.push_back(name);
            }
            break;
        }
        case 2:
            if (!open.empty()) {
                text += "</" + open.back() + (random() % 4 == 0 ? " >" : ">");
                open.pop_back();
            }
            break;
        default:
            if (!open.empty())
                text += pick(decorations);
        }
    }
    while (!open.empty()) {
        text += "</" + open.back() + ">";
        open.pop_back();
    }
    if (random() % 2 == 0) {
        const char tricky[] = "<>/!?\"'=[]- a\0";
        const int changes = 1 + static_cast<int>(random() % 3);
        for (int i = 0; i < changes && !text.empty(); ++i)
            text[random() % text.size()] = tricky[random() % (sizeof tricky - 1)];
    }
    return text;
}

TEST(XmlNesting, CountsWhatTheReaderBuilds)
{
    std::mt19937 random(20261217);
    int accepted = 0;
    int refused = 0;
    for (int i = 0; i < 20000; ++i) {
        const std::string text = randomDocument(random);
        const auto depth = readerDepth(text);
        if (!depth) {
            ++refused;
            continue;
        }
        ++accepted;
        ASSERT_EQ(JOX::xmlNestingDepth(text, INT_MAX), *depth) << text;
    }
    // Both kinds occur often enough for the comparison to mean something.
    EXPECT_GT(accepted, 5000);
    EXPECT_GT(refused, 2000);
}

TEST(XmlNesting, NamedCases)
{
    struct Case {
        const char* name;
        std::string text;
        int depth;
    };
    const Case cases[] = {
        {"Empty", "", 0},
        {"OneElement", "<a/>", 1},
        {"EmptyChildCounts", "<a><b/></a>", 2},
        {"Siblings", "<a><b><c/></b><b/></a>", 3},
        {"QuoteInNameIsNoValue", "<a\"><b><c>\"</c></b></a\">", 3},
        {"TagInValue", "<a x='<b><c>'/>", 1},
        {"TagsInComment", "<a><!--<b><c>--></a>", 1},
        {"TagsInCdata", "<a><![CDATA[<b><c>]]></a>", 1},
        {"TagsInDoctypeBrackets", "<!DOCTYPE a [<b>]><a/>", 1},
        {"StopsAtNul", std::string("<a>\0<b><c>", 10), 1},
        {"StopsAtACloseWithoutOpen", "</a><b><c>", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(JOX::xmlNestingDepth(c.text, INT_MAX), c.depth) << c.name;
}

TEST(XmlNesting, StopsCountingPastTheLimit)
{
    const std::string deep(1000000, '<');
    std::string tags;
    for (int i = 0; i < 100000; ++i)
        tags += "<a>";
    EXPECT_EQ(JOX::xmlNestingDepth(tags, 10), 11);
    EXPECT_EQ(JOX::xmlNestingDepth(tags), JOX::xmlMaxDepth + 1);
    EXPECT_EQ(JOX::xmlNestingDepth(deep), 1) << "one element named by a million '<', never closed";
}

} // namespace
