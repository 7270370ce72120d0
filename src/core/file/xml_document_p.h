#pragma once
// rapidxml plumbing shared by the XML readers of the core library.
// Private to the core library.

#include <rapidxml/rapidxml.hpp>

#include <string>
#include <vector>

namespace JOX::detail {

/// A parsed document that owns its text buffer (rapidxml parses in place).
struct XmlDocument {
    std::vector<char> buffer;
    rapidxml::xml_document<> document;

    /// Parses `text` with rapidxml's default flags; throws std::exception
    /// (rapidxml::parse_error) on malformed input.
    void parse(const std::string& text);
    /// Reads and parses a file; throws std::runtime_error("cannot open file "
    /// + path) when it cannot be read.
    void parseFile(const std::string& path);
    /// The printed document (tabs for indentation, LF line ends).
    std::string print() const;
};

/// The first child element of `parent` named `name` (any name when empty).
rapidxml::xml_node<>* firstElement(rapidxml::xml_node<>* parent, const char* name = nullptr);
/// The next sibling element of `node`.
rapidxml::xml_node<>* nextElement(rapidxml::xml_node<>* node);
/// The attribute's value, or nullptr when absent.
const char* attributeValue(rapidxml::xml_node<>* node, const char* name);

} // namespace JOX::detail
