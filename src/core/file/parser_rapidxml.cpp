#include <core/file/parser_rapidxml.h>

#include "file/xml_document_p.h"

#include <core/file/file_helpers.h>
#include <core/file/xml_limits.h>
#include <core/logger/log.h>

#include <cstring>
#include <fstream>
#include <stdexcept>
#include <unistd.h>

namespace JOX {

namespace {

using Node = rapidxml::xml_node<>;

std::string skeleton()
{
    detail::XmlDocument doc;
    auto& d = doc.document;
    Node* declaration = d.allocate_node(rapidxml::node_declaration);
    declaration->append_attribute(d.allocate_attribute("version", "1.0"));
    declaration->append_attribute(d.allocate_attribute("encoding", "UTF-8"));
    d.append_node(declaration);
    d.append_node(d.allocate_node(rapidxml::node_element, ParserRapidXML::rootName));
    std::string text;
    if (!doc.print(text))
        return {};
    return text;
}

// Saves the document; a file that exists but may not be written is refused.
bool save(const std::string& path, const detail::XmlDocument& doc)
{
    if (fileExists(path) && ::access(path.c_str(), W_OK) != 0) {
        JOX_LOG(LogLevel::Error, "Can't open FILE!");
        return false;
    }
    std::string text;
    if (!doc.print(text)) {
        JOX_LOG(LogLevel::Error, "Not saved: " << path << " would nest deeper than " << xmlMaxDepth << " levels");
        return false;
    }
    if (!writeFileAtomically(path, text)) {
        JOX_LOG(LogLevel::Error, "Can't open FILE!");
        return false;
    }
    return true;
}

std::string elementPathPart(Node* element)
{
    std::string part = element->name();
    for (auto* a = element->first_attribute(); a != nullptr; a = a->next_attribute()) {
        part += '/';
        part += a->name();
        part += '=';
        part += a->value();
    }
    part += '/';
    return part;
}

// Collects every leaf below `first` and its siblings. `path` is the path of
// their parent element, ending with '/'.
void collectLeaves(Node* first, const std::string& path, std::map<std::string, std::string>& out)
{
    for (Node* node = first; node != nullptr; node = node->next_sibling()) {
        const auto type = node->type();
        if (type != rapidxml::node_element && type != rapidxml::node_data && type != rapidxml::node_cdata)
            continue;
        if (Node* child = node->first_node()) {
            collectLeaves(child, path + elementPathPart(node), out);
        } else {
            std::string key = path;
            if (!key.empty() && key.back() == '/')
                key.pop_back();
            out.emplace(key, type == rapidxml::node_element ? std::string() : std::string(node->value()));
        }
    }
}

Node* findElement(detail::XmlDocument& doc, const std::string& key)
{
    if (key.empty())
        throw std::runtime_error("empty key");
    const auto parts = splitByString(key.substr(1), "/");
    if (parts.size() < 2)
        return nullptr;
    Node* node = detail::firstElement(&doc.document, parts[0].c_str());
    for (std::size_t i = 1; node != nullptr && i < parts.size(); ++i)
        node = node->first_node(parts[i].c_str());
    return node;
}

// Walks (and creates) the path of `key` below the root. Returns the element
// and whether it was created; nullptr when the key does not fit the root.
Node* walkCreating(detail::XmlDocument& doc, const std::string& key, bool& created)
{
    created = false;
    std::string trimmed = key;
    if (!trimmed.empty() && trimmed.front() == '/')
        trimmed.erase(0, 1);
    const auto parts = splitString(trimmed, '/');
    Node* root = detail::firstElement(&doc.document);
    if (root == nullptr || parts.size() < 2 || parts[0] != root->name())
        return nullptr;
    auto& d = doc.document;
    Node* node = root;
    for (std::size_t i = 1; i < parts.size(); ++i) {
        Node* child = node->first_node(parts[i].c_str());
        if (child == nullptr) {
            child = d.allocate_node(rapidxml::node_element, d.allocate_string(parts[i].c_str()));
            node->append_node(child);
            created = true;
        } else {
            created = false;
        }
        node = child;
    }
    return node;
}

void setText(detail::XmlDocument& doc, Node* element, const std::string& value)
{
    const char* text = doc.document.allocate_string(value.c_str(), value.size() + 1);
    element->value(text, value.size());
    if (Node* child = element->first_node(); child != nullptr)
        child->value(text, value.size());
}

} // namespace

void ParserRapidXML::load(const std::string& path)
{
    filePath_ = path;
    try {
        std::error_code ec;
        bool needsSkeleton = false;
        if (!fileExists(path)) {
            needsSkeleton = true;
        } else {
            std::ifstream in(path, std::ios::binary);
            if (!in.is_open()) {
                // An existing file we cannot read is never replaced by a skeleton.
                JOX_LOG(LogLevel::Error, "Exception : cannot open file " << path);
                return;
            }
            needsSkeleton = in.peek() == std::char_traits<char>::eof();
        }
        if (needsSkeleton) {
            makeFileWritable(path);
            if (!writeFileAtomically(path, skeleton()))
                JOX_LOG(LogLevel::Error, "Exception : cannot open file " << path);
        }
    } catch (const std::exception& e) {
        JOX_LOG(LogLevel::Error, "Exception : " << e.what());
    } catch (...) {
    }
}

bool ParserRapidXML::readAll(std::map<std::string, std::string>& out)
{
    try {
        detail::XmlDocument doc;
        std::string error;
        if (!doc.parseFile(filePath_, error))
            throw std::runtime_error(error);
        if (Node* root = detail::firstElement(&doc.document)) {
            if (Node* first = root->first_node())
                collectLeaves(first, "/" + elementPathPart(root), out);
            else
                collectLeaves(root, "/", out);
            loaded_ = true;
        }
    } catch (const std::exception& e) {
        JOX_LOG(LogLevel::Error, "Rapid XML parsing failed: " << e.what());
    }
    return loaded_;
}

bool ParserRapidXML::getValue(const std::string& key, std::string& value)
{
    try {
        detail::XmlDocument doc;
        std::string error;
        if (!doc.parseFile(filePath_, error))
            throw std::runtime_error(error);
        if (Node* node = findElement(doc, key)) {
            value.assign(node->value(), node->value_size());
            return true;
        }
    } catch (const std::exception& e) {
        JOX_LOG(LogLevel::Error, "Rapid XML parsing failed (getValue): " << e.what());
    }
    return false;
}

bool ParserRapidXML::write(const std::string& key, const std::string& value, bool overwrite)
{
    try {
        detail::XmlDocument doc;
        std::string error;
        if (!doc.parseFile(filePath_, error))
            throw std::runtime_error(error);
        bool created = false;
        Node* node = walkCreating(doc, key, created);
        if (node == nullptr || (!created && !overwrite))
            return false;
        setText(doc, node, value);
        return save(filePath_, doc);
    } catch (const std::exception& e) {
        JOX_LOG(LogLevel::Error, "Rapid XML exception: " << e.what());
    }
    return false;
}

bool ParserRapidXML::setValue(const std::string& key, const std::string& value)
{
    return write(key, value, true);
}

bool ParserRapidXML::setValueIfMissing(const std::string& key, const std::string& value)
{
    return write(key, value, false);
}

bool ParserRapidXML::setValues(const std::vector<std::pair<std::string, std::string>>& pairs)
{
    try {
        detail::XmlDocument doc;
        std::string error;
        if (!doc.parseFile(filePath_, error))
            throw std::runtime_error(error);
        bool result = false;
        for (const auto& [key, value] : pairs) {
            bool created = false;
            Node* node = walkCreating(doc, key, created);
            if (node == nullptr)
                return false;
            setText(doc, node, value);
            result = true;
        }
        if (!save(filePath_, doc))
            return false;
        return result;
    } catch (const std::exception& e) {
        JOX_LOG(LogLevel::Error, "Rapid XML exception: " << e.what());
    }
    return false;
}

bool ParserRapidXML::removeNode(const std::string& key)
{
    try {
        detail::XmlDocument doc;
        std::string error;
        if (!doc.parseFile(filePath_, error))
            throw std::runtime_error(error);
        Node* node = findElement(doc, key);
        if (node == nullptr || node->parent() == nullptr)
            return false;
        node->parent()->remove_node(node);
        return save(filePath_, doc);
    } catch (const std::exception& e) {
        JOX_LOG(LogLevel::Info, "Rapid XML parsing failed (removeNode): " << e.what());
    }
    return false;
}

} // namespace JOX
