#include <core/file/parser_rapidxml.h>

#include "file/xml_document_p.h"

#include <core/file/file_helpers.h>
#include <core/file/xml_limits.h>
#include <core/logger/log.h>

#include <os/file_lock.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <unistd.h>

namespace JOX {

namespace {

using Node = rapidxml::xml_node<>;

std::atomic<bool> logsProblems{true};

// How long a change waits for another program's change of the same file.
// Changes hold the lock for one parse and one write of a small file.
constexpr std::chrono::milliseconds lockTimeout{10000};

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
        return nullptr;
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

enum class FileState { NeedsSkeleton, HasContent, Unreadable };

// A missing or empty file gets the skeleton; an existing file that cannot be
// opened is never replaced by one.
FileState inspect(const std::string& path)
{
    if (!fileExists(path))
        return FileState::NeedsSkeleton;
    std::ifstream in(path, std::ios::binary);
    if (!in.is_open())
        return FileState::Unreadable;
    return in.peek() == std::char_traits<char>::eof() ? FileState::NeedsSkeleton : FileState::HasContent;
}

// The lock that makes a change of `path` exclusive between processes (and
// between parsers of the same file in one process). Logs why it was not
// taken.
vexo::os::FileLock lockForChange(const std::string& path, vexo::os::IClock& clock)
{
    auto lock = vexo::os::FileLock::acquireWithin(vexo::os::lockPathBeside(path), lockTimeout, clock);
    if (lock.status() == vexo::os::FileLock::Status::Busy)
        JOX_LOG(LogLevel::Error, "Not saved: " << path << " is being changed by another program (" << lock.path()
                                               << " stayed locked for " << lockTimeout.count() << " ms)");
    else if (!lock.held())
        JOX_LOG(LogLevel::Error, "Not saved: " << path << ": " << lock.error());
    return lock;
}

// Runs one operation of the parser, which must never throw: only memory
// allocation can, and it is reported as the operation's failure.
template <typename Operation>
bool guarded(const char* name, const std::string& path, Operation&& operation)
{
    try {
        return operation();
    } catch (const std::exception& e) {
        JOX_LOG(LogLevel::Error, "XML file " << path << ": " << name << " failed: " << e.what());
    }
    return false;
}

} // namespace

ParserRapidXML::ParserRapidXML() : ParserRapidXML(vexo::os::systemClock()) {}

ParserRapidXML::ParserRapidXML(vexo::os::IClock& lockClock) : lockClock_(&lockClock) {}

void ParserRapidXML::load(const std::string& path)
{
    filePath_ = path;
    guarded("load", filePath_, [&] {
        const FileState state = inspect(path);
        if (state == FileState::Unreadable)
            JOX_LOG(LogLevel::Error, "Exception : cannot open file " << path);
        if (state != FileState::NeedsSkeleton)
            return true;
        const auto lock = lockForChange(path, *lockClock_);
        // Another program may have written the file while this one waited.
        if (!lock.held() || inspect(path) != FileState::NeedsSkeleton)
            return true;
        // An empty read-only file: the replacement keeps its permissions.
        (void)makeFileWritable(path);
        if (!writeFileAtomically(path, skeleton()))
            JOX_LOG(LogLevel::Error, "Exception : cannot open file " << path);
        return true;
    });
}

bool ParserRapidXML::read(detail::XmlDocument& doc)
{
    std::string error;
    if (!doc.parseFile(filePath_, error)) {
        noteProblem("XML file " + filePath_ + " not used: " + error + " (the file is left as it is)");
        return false;
    }
    // A document of another kind parses, but none of its keys is ever found
    // and no change is made to it.
    if (Node* root = detail::firstElement(&doc.document); root == nullptr)
        noteProblem("XML file " + filePath_ + " not used: no root element (the file is left as it is)");
    else if (std::strcmp(root->name(), rootName) != 0)
        noteProblem("XML file " + filePath_ + " not used: root element <" + root->name() + ">, not <" + rootName +
                    "> (the file is left as it is)");
    else
        problem_.clear();
    return true;
}

void ParserRapidXML::noteProblem(std::string problem)
{
    if (problem != problem_) {
        problem_ = std::move(problem);
        problemLogged_ = false;
    }
    reportProblems();
}

void ParserRapidXML::setLogsProblems(bool logs)
{
    logsProblems.store(logs, std::memory_order_relaxed);
}

void ParserRapidXML::reportProblems()
{
    if (problem_.empty() || problemLogged_ || !logsProblems.load(std::memory_order_relaxed))
        return;
    // Files are read before the program's log is open; such a report waits
    // for the next read or call.
    if (!LoggerJOX::getInstance()->isEnabled(LogLevel::Error))
        return;
    JOX_LOG(LogLevel::Error, problem_);
    problemLogged_ = true;
}

bool ParserRapidXML::change(const std::function<bool(detail::XmlDocument&)>& modify)
{
    const auto lock = lockForChange(filePath_, *lockClock_);
    detail::XmlDocument doc;
    return lock.held() && read(doc) && modify(doc) && save(filePath_, doc);
}

bool ParserRapidXML::readAll(std::map<std::string, std::string>& out)
{
    guarded("readAll", filePath_, [&] {
        detail::XmlDocument doc;
        if (!read(doc))
            return false;
        Node* root = detail::firstElement(&doc.document);
        if (root == nullptr)
            return false;
        if (Node* first = root->first_node())
            collectLeaves(first, "/" + elementPathPart(root), out);
        else
            collectLeaves(root, "/", out);
        loaded_ = true;
        return true;
    });
    return loaded_;
}

bool ParserRapidXML::getValue(const std::string& key, std::string& value)
{
    return guarded("getValue", filePath_, [&] {
        detail::XmlDocument doc;
        if (!read(doc))
            return false;
        Node* node = findElement(doc, key);
        if (node == nullptr)
            return false;
        value.assign(node->value(), node->value_size());
        return true;
    });
}

bool ParserRapidXML::write(const std::string& key, const std::string& value, bool overwrite)
{
    return guarded("write", filePath_, [&] {
        return change([&](detail::XmlDocument& doc) {
            bool created = false;
            Node* node = walkCreating(doc, key, created);
            if (node == nullptr || (!created && !overwrite))
                return false;
            setText(doc, node, value);
            return true;
        });
    });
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
    return guarded("setValues", filePath_, [&] {
        bool anyPair = false;
        const bool saved = change([&](detail::XmlDocument& doc) {
            for (const auto& [key, value] : pairs) {
                bool created = false;
                Node* node = walkCreating(doc, key, created);
                if (node == nullptr)
                    return false;
                setText(doc, node, value);
                anyPair = true;
            }
            return true;
        });
        return saved && anyPair;
    });
}

bool ParserRapidXML::removeNode(const std::string& key)
{
    return guarded("removeNode", filePath_, [&] {
        return change([&](detail::XmlDocument& doc) {
            Node* node = findElement(doc, key);
            if (node == nullptr || node->parent() == nullptr)
                return false;
            node->parent()->remove_node(node);
            return true;
        });
    });
}

} // namespace JOX
