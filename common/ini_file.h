// A small INI reader: [sections], key=value lines. Keys and sections are
// compared case-insensitively; a value that is not an integer reads as 0.
#pragma once
#include <map>
#include <string>

namespace tessor {

class TIniFile {
public:
    static TIniFile Load(const std::string& path);    // a missing file reads as empty
    static TIniFile Parse(const std::string& text);

    bool HasKey(const std::string& section, const std::string& key) const;
    std::string ReadString(const std::string& section, const std::string& key, const std::string& def) const;
    int ReadInteger(const std::string& section, const std::string& key, int def) const;

private:
    std::map<std::string, std::map<std::string, std::string>> values_;   // lower-cased names
};

}  // namespace tessor
