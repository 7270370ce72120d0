/*
 * Parses, prints and searches rapidxml documents while keeping element nesting within a limit,
 * because rapidxml recurses for nested elements. Text first passes a scanner that follows the
 * reader's rules without recursion, and only then reaches the parser; before printing, a loop
 * measures the finished tree, which may have grown since. Parsed names and values point into the
 * document's own buffer, so nodes must not be used after the next parse or after the document is
 * gone.
 */
#include "file/xml_document_p.h"

#include <core/file/file_helpers.h>
#include <core/file/xml_limits.h>

#include <rapidxml/rapidxml_print.hpp>

#include <algorithm>
#include <cstring>
#include <iterator>

namespace JOX {

namespace {

// std::isspace would not do here: it also accepts vertical tab and form feed, which the reader
// takes as part of a name.
bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// What the reader takes for an element name: anything but blanks, '/', '>'
// and '?'.
bool isNameChar(char c)
{
    return c != '\0' && !isBlank(c) && c != '/' && c != '>' && c != '?';
}

// What the reader takes for an attribute name: anything but blanks, '/',
// '<', '>', '=', '?' and '!'.
bool isAttributeNameChar(char c)
{
    return isNameChar(c) && c != '<' && c != '=' && c != '!';
}

// Steps through a document the way rapidxml does with its default flags,
// without building anything and without recursion, counting how deep the
// elements nest. It must agree with the reader on where every tag, comment,
// CDATA section, processing instruction and DOCTYPE begins and ends: a text
// that hid an element from this count would reach the reader's recursion
// uncounted. Wherever the reader would reject the text, the scan may stop.
class NestingScanner {
public:
    // The reader works on zero-terminated text and stops at the first zero byte, so the scan ends
    // there too. Without one, find gives npos and substr keeps the whole text.
    NestingScanner(std::string_view text, int stopAbove)
        : text_(text.substr(0, text.find('\0'))), stopAbove_(stopAbove)
    {
    }

    // Returns the deepest level met before the scan ended. For "<a><b/></a>", a raises deepest and
    // depth to 1, b raises deepest to 2 but leaves depth alone because it is empty, and "</a>"
    // brings depth back to 0; the result is 2. Past the limit the scan stops, so a result above
    // stopAbove means "too deep" and not the full depth.
    int run()
    {
        int depth = 0;
        int deepest = 0;
        while ((pos_ = text_.find('<', pos_)) != std::string_view::npos) {
            ++pos_;
            const char next = at();
            if (next == '/') {
                ++pos_;
                if (depth == 0 || !skipEndTag())
                    break;
                --depth;
            } else if (next == '?') {
                ++pos_;
                if (!skipPast("?>"))
                    break;
            } else if (next == '!') {
                if (!skipMarkup())
                    break;
            } else {
                // The element counts before its tag is checked, so a malformed tag can only make
                // the result higher, never hide a level.
                deepest = std::max(deepest, depth + 1);
                bool empty = false;
                if (deepest > stopAbove_ || !skipStartTag(empty))
                    break;
                if (!empty)
                    ++depth;
            }
        }
        return deepest;
    }

private:
    // The zero returned past the end cannot be mistaken for content, as the text was cut at its
    // first zero byte. It is neither a blank nor a name character, so the skipping loops end on
    // it.
    char at(std::size_t ahead = 0) const { return pos_ + ahead < text_.size() ? text_[pos_ + ahead] : '\0'; }
    bool startsWith(std::string_view prefix) const { return text_.substr(pos_).starts_with(prefix); }
    void skipBlanks()
    {
        while (isBlank(at()))
            ++pos_;
    }
    bool skipPast(std::string_view end)
    {
        const auto found = text_.find(end, pos_);
        if (found == std::string_view::npos)
            return false;
        pos_ = found + end.size();
        return true;
    }

    // After "<": at "!".
    bool skipMarkup()
    {
        if (startsWith("!--")) {
            // The opening dashes are passed first so that they cannot serve as the closing ones:
            // "<!-->" does not end a comment.
            pos_ += 3;
            return skipPast("-->");
        }
        if (startsWith("![CDATA[")) {
            pos_ += 8;
            return skipPast("]]>");
        }
        if (startsWith("!DOCTYPE") && isBlank(at(8))) {
            // Eight characters of "!DOCTYPE" and the blank that must follow it.
            pos_ += 9;
            return skipDoctype();
        }
        ++pos_; // anything else after "<!" ends at the next '>'
        return skipPast(">");
    }

    // Up to the '>' outside square brackets, which nest.
    bool skipDoctype()
    {
        for (;;) {
            const char c = at();
            if (c == '\0')
                return false;
            ++pos_;
            if (c == '>')
                return true;
            if (c != '[')
                continue;
            // A '>' inside the brackets belongs to an inner declaration and does not end the
            // DOCTYPE. The position is already behind the first '[', so the count starts at 1, and
            // the last step moves past the matching ']'.
            for (int brackets = 1; brackets > 0; ++pos_) {
                const char inner = at();
                if (inner == '\0')
                    return false;
                brackets += inner == '[' ? 1 : inner == ']' ? -1 : 0;
            }
        }
    }

    // After "</": the name, blanks, '>'.
    bool skipEndTag()
    {
        // The name is not compared with the open element, because rapidxml checks closing names
        // only when a flag asks for it: "<a></b>" closes a.
        while (isNameChar(at()))
            ++pos_;
        skipBlanks();
        if (at() != '>')
            return false;
        ++pos_;
        return true;
    }

    // After "<": the name, then name="value" or name='value' pairs, then '>'
    // or "/>" (`empty`). A quote counts only where a value may begin.
    bool skipStartTag(bool& empty)
    {
        const std::size_t name = pos_;
        while (isNameChar(at()))
            ++pos_;
        if (pos_ == name)
            return false;
        skipBlanks();
        while (isAttributeNameChar(at())) {
            while (isAttributeNameChar(at()))
                ++pos_;
            skipBlanks();
            if (at() != '=')
                return false;
            ++pos_;
            skipBlanks();
            const char quote = at();
            if (quote != '"' && quote != '\'')
                return false;
            ++pos_;
            // Only the same kind of quote ends the value, so a="x>y" or a="it's <b>" is passed
            // over whole and its brackets are not taken for tags.
            const auto close = text_.find(quote, pos_);
            if (close == std::string_view::npos)
                return false;
            pos_ = close + 1;
            skipBlanks();
        }
        if (at() == '>') {
            ++pos_;
            empty = false;
            return true;
        }
        if (at() == '/' && at(1) == '>') {
            pos_ += 2;
            empty = true;
            return true;
        }
        return false;
    }

    std::string_view text_;
    int stopAbove_;
    std::size_t pos_ = 0;
};

} // namespace

int xmlNestingDepth(std::string_view text, int stopAbove)
{
    return NestingScanner(text, stopAbove).run();
}

namespace detail {

bool XmlDocument::parse(const std::string& text, std::string& error)
{
    // The old nodes point into the buffer, so they go before it is overwritten.
    document.clear();
    buffer.assign(text.begin(), text.end());
    buffer.push_back('\0');
    if (xmlNestingDepth(text) > xmlMaxDepth) {
        error = "elements nested deeper than " + std::to_string(xmlMaxDepth) + " levels";
        return false;
    }
    try {
        // rapidxml parses in place: it changes the buffer and leaves names and values pointing
        // into it, which is why a member copy is parsed and not the caller's text.
        document.parse<0>(buffer.data());
        return true;
    } catch (const rapidxml::parse_error& e) {
        // The offset counts from zero: an error at the first character is reported as byte 0.
        error = std::string(e.what()) + " at byte " + std::to_string(e.where<char>() - buffer.data());
    } catch (const std::exception& e) {
        error = e.what();
    }
    // A parse that throws may leave part of a tree behind; callers get an empty document instead.
    document.clear();
    return false;
}

bool XmlDocument::parseFile(const std::string& path, std::string& error)
{
    std::string text;
    bool tooLarge = false;
    if (!readFileUpTo(path, xmlMaxFileBytes, text, tooLarge)) {
        document.clear();
        error = tooLarge ? "larger than " + std::to_string(xmlMaxFileBytes / (1024 * 1024)) + " MiB"
                         : "cannot open file " + path;
        return false;
    }
    return parse(text, error);
}

// Printing goes to a local string first, so `out` keeps its old content when the tree is too deep
// or printing throws.
bool XmlDocument::print(std::string& out) const
{
    if (elementDepth(document) > xmlMaxDepth)
        return false;
    std::string text;
    rapidxml::print(std::back_inserter(text), document, 0);
    out = std::move(text);
    return true;
}

// Counts levels below `top`, which itself is not counted. A root holding one child element with
// text gives 2: the text node sits on level 3 but is no element. The walk follows parent links
// instead of recursing, so a very deep tree cannot exhaust the stack.
int elementDepth(const rapidxml::xml_node<>& top)
{
    int deepest = 0;
    int level = 1;
    const rapidxml::xml_node<>* node = top.first_node();
    while (node != nullptr) {
        if (node->type() == rapidxml::node_element)
            deepest = std::max(deepest, level);
        if (const auto* child = node->first_node()) {
            node = child;
            ++level;
            continue;
        }
        // Climbs until a node has a next sibling. Reaching `top` is tested first, so the walk
        // never strays into the siblings of `top` or asks a document node for one.
        while (node != &top && node->next_sibling() == nullptr) {
            node = node->parent();
            --level;
        }
        node = node == &top ? nullptr : node->next_sibling();
    }
    return deepest;
}

// Looks at direct children only. A null name accepts the first element of any name, which skips a
// declaration or comment ahead of the root.
rapidxml::xml_node<>* firstElement(rapidxml::xml_node<>* parent, const char* name)
{
    if (parent == nullptr)
        return nullptr;
    for (auto* node = parent->first_node(); node != nullptr; node = node->next_sibling()) {
        if (node->type() != rapidxml::node_element)
            continue;
        if (name == nullptr || std::strcmp(node->name(), name) == 0)
            return node;
    }
    return nullptr;
}

rapidxml::xml_node<>* nextElement(rapidxml::xml_node<>* node)
{
    for (auto* next = node ? node->next_sibling() : nullptr; next != nullptr; next = next->next_sibling())
        if (next->type() == rapidxml::node_element)
            return next;
    return nullptr;
}

// Null means that the node or the attribute is missing; an attribute that is present but empty
// gives an empty string.
const char* attributeValue(rapidxml::xml_node<>* node, const char* name)
{
    auto* attribute = node ? node->first_attribute(name) : nullptr;
    return attribute ? attribute->value() : nullptr;
}

} // namespace detail

} // namespace JOX
