// An INI text file held in memory: sections and keys keep their file order and are found without
// regard to case, values come back exactly as they were given, and saving rewrites the whole file
// through a temporary file and a rename, so the file on disk is always either the old or the new.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

class IniFile {
public:
    // Reads the file when it exists (any signature or line end, see DecodeToUtf8). A file that
    // exists but cannot be read is never overwritten: Save() then fails.
    explicit IniFile(std::string path);

    const std::string& Path() const { return FPath; }

    // The value of key in the first section of that name; nullptr when either is missing.
    const std::string* Find(std::string_view section, std::string_view key) const;
    // The keys and values of the first section of that name, in file order.
    std::vector<std::pair<std::string, std::string>> Values(std::string_view section) const;
    // Whether any section of that name holds a key.
    bool HasKeys(std::string_view section) const;

    // Sets key in the first section of that name, adding the section at the end of the file and the
    // key after the section's last line when they are missing.
    void Write(std::string_view section, std::string_view key, std::string_view value);
    // Removes every line of key from the first section of that name.
    void DeleteKey(std::string_view section, std::string_view key);
    // Removes every section of that name with all its lines.
    void EraseSection(std::string_view section);

    // Whether the text in memory differs from what was last read or saved.
    bool Modified() const { return FModified; }
    // Writes the whole text; false when the file could not be written (it is then unchanged).
    bool Save();
    // Why the last Save() failed: the system's reason, such as "No space left on device".
    const std::string& SaveError() const { return FSaveError; }

private:
    struct Line {
        std::string Key;     // empty for a line without a key (comment, blank or unreadable)
        std::string Folded;  // the key in upper case, for look-ups
        std::string Value;   // a key's value, or the whole text of a line without a key
    };
    struct Section {
        std::string Name, Folded;
        std::string Header;  // as read; empty for the lines before any section
        std::vector<Line> Lines;
    };

    void Parse(std::string bytes);
    std::string Text() const;
    Section* FindSection(std::string_view folded);
    const Section* FindSection(std::string_view folded) const;

    std::string FPath;
    std::vector<Section> FSections;  // [0] holds the lines before the first section header
    bool FReadable = true;
    bool FModified = false;
    std::string FSaveError;
};
