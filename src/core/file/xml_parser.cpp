/*
 * Keeps an in-memory map of one file's keys and values in front of the rapidxml parser. Plain
 * reads use only the map, document reads ask the parser and refresh that one entry, and writes go
 * to the parser before the map is rebuilt.
 */
#include <core/file/xml_parser.h>

#include <core/file/parser_rapidxml.h>

namespace JOX {

XMLParser::XMLParser(const std::string& path)
{
    auto parser = std::make_unique<ParserRapidXML>();
    parser->load(path);
    parser_ = std::move(parser);
    reload();
}

XMLParser::~XMLParser() = default;

bool XMLParser::getValue(const std::string& key, std::string& value, bool readDocument)
{
    value.clear();
    if (readDocument) {
        // On failure the map is left alone, so a value cached earlier can still be found by a
        // later plain read.
        if (!parser_->getValue(key, value))
            return false;
        cache_[key] = value;
        return true;
    }
    auto found = cache_.find(key);
    if (found == cache_.end())
        return false;
    value = found->second;
    return true;
}

std::map<std::string, std::string> XMLParser::getAll() const
{
    return cache_;
}

bool XMLParser::setValue(const std::string& key, const std::string& value)
{
    const bool written = parser_->setValue(key, value);
    reload();
    return written;
}

bool XMLParser::setValueIfMissing(const std::string& key, const std::string& value)
{
    const bool written = parser_->setValueIfMissing(key, value);
    if (written)
        reload();
    return written;
}

void XMLParser::reload()
{
    cache_.clear();
    // A file that cannot be used leaves the cache empty; the parser logs why.
    (void)parser_->readAll(cache_);
}

} // namespace JOX
