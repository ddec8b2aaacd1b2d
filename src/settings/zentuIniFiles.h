#pragma once
// TIniFileEx: a settings file in INI form that reads every value from the file on disk and
// writes every change to it at once (atomically), with typed colours and fonts; and the
// colour and font texts that every settings file uses.

#include "settings/zuIniText.h"

#include "Platform/core/Exceptions.h"
#include "Platform/files/FileVersion.h"
#include "Platform/graphics/Colors.h"

#include <functional>
#include <mutex>
#include <string>

class TFont;
class TStrings;

ZENTU_DECLARE_EXCEPTION(EIniFileException, Exception);

class TIniFileEx {
public:
    explicit TIniFileEx(std::string fileName);
    TIniFileEx(const TIniFileEx&) = delete;
    TIniFileEx& operator=(const TIniFileEx&) = delete;

    const std::string& FileName() const { return FFileName; }

    // Every write raises EIniFileException "Unable to write to %s" when the file cannot be
    // written; the file then keeps its old content.
    // A value is kept up to its first line break. A section with a line break or "]", or a
    // key that is blank or holds a line break or "=", or begins with "[" or ";", cannot be
    // written: EIniFileException "Unable to write to %s", and the file is left as it was.
    std::string ReadString(const std::string& section, const std::string& key, const std::string& defaultValue) const;
    void WriteString(const std::string& section, const std::string& key, const std::string& value);
    // Decimal or "$"/"0x" hexadecimal with an optional sign; anything else gives the default.
    int ReadInteger(const std::string& section, const std::string& key, int defaultValue) const;
    void WriteInteger(const std::string& section, const std::string& key, int value);
    // Stored as "1" and "0"; any number other than 0 reads as true.
    bool ReadBool(const std::string& section, const std::string& key, bool defaultValue) const;
    void WriteBool(const std::string& section, const std::string& key, bool value);
    // "." or "," as the decimal separator; empty or other text gives the default.
    double ReadFloat(const std::string& section, const std::string& key, double defaultValue) const;
    void WriteFloat(const std::string& section, const std::string& key, double value);

    // Section names; a section's keys; a section's lines as "key=value".
    void ReadSections(TStrings& sections) const;
    void ReadSection(const std::string& section, TStrings& keys) const;
    void ReadSectionValues(const std::string& section, TStrings& lines) const;
    void EraseSection(const std::string& section);
    void DeleteKey(const std::string& section, const std::string& key);
    // A section exists while it holds a key.
    bool SectionExists(const std::string& section) const;
    bool ValueExists(const std::string& section, const std::string& key) const;
    // Writes are on disk when they return; kept for the callers that flush.
    void UpdateFile() {}
    // Several changes to the text written as one: readers see all of them or none, and a
    // failed write keeps the old content, as for a single write.
    void Modify(const std::function<void(TIniText& text)>& change);
    // Runs `writes`, and the changes they make through this object reach the disk together in
    // one rewrite when they return, so a run of writes costs what one write costs. Readers
    // elsewhere see all of them or none; when `writes` throws, a change inside fails, or the
    // rewrite fails (EIniFileException), none is written. Reads inside see the changes; other
    // threads wait for the rewrite. A change another process makes meanwhile is kept and these
    // changes are made over it.
    void WriteTogether(const std::function<void()>& writes);

    TColor ReadColor(const std::string& section, const std::string& key, TColor defaultValue) const;
    void WriteColor(const std::string& section, const std::string& key, TColor value);
    // The font is both the default and the result; a malformed text leaves it as it was.
    void ReadFont(const std::string& section, const std::string& key, TFont& font) const;
    void WriteFont(const std::string& section, const std::string& key, const TFont& font);

private:
    // The text as the file holds it now (with the changes of a running WriteTogether); parsed
    // again only when the file changed. Called with FLock held, as are the two below.
    const TIniText& Current() const;
    // Brings the text up to the file before a change; raises when the file cannot be read.
    void LoadForChange();
    void Save();

    std::string FFileName;
    // why: two threads that rewrite the file from what each read would lose one change.
    // Recursive, so that the writes inside WriteTogether take it again.
    mutable std::recursive_mutex FLock;
    mutable TFileVersion FVersion;
    mutable TIniText FText;
    // Room for the bytes read and written: they are read into it, and a write's bytes are
    // made in it.
    mutable std::string FBytes;
    // invariant: set only while WriteTogether runs, on the thread that holds FLock.
    bool FGrouped = false;
    bool FGroupFailed = false;
};

// "clBlue" for the standard colour names, else "$" and 8 upper-case hexadecimal digits.
std::string ColorText(TColor color);
// A standard name (any letter case), or a signed decimal or "$"-hexadecimal number.
bool TryColorFromText(const std::string& text, TColor& color);

// "%s,%d,%d,%d%d%d%d,%.8x": name, size, character set, bold, italic, underline and
// strike-out flags, colour.
std::string FontToString(const TFont& font);
// Applies a font text field by field; raises EConvertError ("Invalid string to font
// conversion" for a malformed text) and then leaves the fields read so far changed.
void StringToFont(const std::string& text, TFont& font);
