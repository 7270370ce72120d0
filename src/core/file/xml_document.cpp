#include "file/xml_document_p.h"

#include <core/file/file_helpers.h>

#include <rapidxml/rapidxml_print.hpp>

#include <cstring>
#include <iterator>
#include <stdexcept>

namespace JOX::detail {

void XmlDocument::parse(const std::string& text)
{
    document.clear();
    buffer.assign(text.begin(), text.end());
    buffer.push_back('\0');
    document.parse<0>(buffer.data());
}

void XmlDocument::parseFile(const std::string& path)
{
    std::string text;
    if (!readFile(path, text))
        throw std::runtime_error("cannot open file " + path);
    parse(text);
}

std::string XmlDocument::print() const
{
    std::string out;
    rapidxml::print(std::back_inserter(out), document, 0);
    return out;
}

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

const char* attributeValue(rapidxml::xml_node<>* node, const char* name)
{
    auto* attribute = node ? node->first_attribute(name) : nullptr;
    return attribute ? attribute->value() : nullptr;
}

} // namespace JOX::detail
