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

    /// Parses `text` with rapidxml's default flags. False, with `error` saying
    /// what was wrong and where, when the text is malformed or nests deeper
    /// than xmlMaxDepth (checked before parsing, which recurses per level).
    /// Never throws.
    [[nodiscard]] bool parse(const std::string& text, std::string& error);
    /// Reads and parses a file; "cannot open file " + path when it cannot be
    /// read.
    [[nodiscard]] bool parseFile(const std::string& path, std::string& error);
    /// The printed document (tabs for indentation, LF line ends). False, with
    /// `out` untouched, when the document nests deeper than xmlMaxDepth.
    [[nodiscard]] bool print(std::string& out) const;
};

/// How deep the elements below `top` nest (its children are level 1).
/// Walks the tree without recursion.
int elementDepth(const rapidxml::xml_node<>& top);

/// The first child element of `parent` named `name` (any name when empty).
rapidxml::xml_node<>* firstElement(rapidxml::xml_node<>* parent, const char* name = nullptr);
/// The next sibling element of `node`.
rapidxml::xml_node<>* nextElement(rapidxml::xml_node<>* node);
/// The attribute's value, or nullptr when absent.
const char* attributeValue(rapidxml::xml_node<>* node, const char* name);

} // namespace JOX::detail
