// Forms stored as binary component resources, made byte by byte here: their text form with
// every kind of value, the object headers, the errors of files that are not such resources,
// the searcher finding words of a form by the lines of its text form, and mutated resources
// read without fault.

#include "search/zuFormResourceText.h"
#include "search/zuSearchEngine.h"

#include "support/MutationFuzzer.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// The bytes of a binary form, written the way the class library writes them.
struct TFormBytes {
    // The bytes written so far; each writer appends and returns the builder so calls chain.
    std::string Data;

    TFormBytes& Byte(unsigned value)
    {
        Data += static_cast<char>(value);
        return *this;
    }
    // Little-endian, the lowest byte first: Le(0x1030, 2) gives 0x30 then 0x10.
    TFormBytes& Le(std::uint64_t value, int size)
    {
        for (int i = 0; i < size; ++i)
            Byte(static_cast<unsigned>(value >> (8 * i)) & 0xFF);
        return *this;
    }
    // One length byte, then the text: the form of class, object and property names and of short
    // strings.
    TFormBytes& Short(std::string_view text)
    {
        Byte(static_cast<unsigned>(text.size()));
        Data += text;
        return *this;
    }
    TFormBytes& Bytes(std::string_view bytes)
    {
        Data += bytes;
        return *this;
    }
    // Takes the smallest width that holds the value, behind tag 2, 3 or 4: -5 takes one byte, 300
    // two (0x2C 0x01), -70000 four.
    TFormBytes& Int(std::int64_t value)
    {
        if (value >= -128 && value <= 127)
            return Byte(2).Le(static_cast<std::uint64_t>(value), 1);
        if (value >= -32768 && value <= 32767)
            return Byte(3).Le(static_cast<std::uint64_t>(value), 2);
        return Byte(4).Le(static_cast<std::uint64_t>(value), 4);
    }
    TFormBytes& String(std::string_view text) { return Byte(6).Short(text); }
    TFormBytes& Ident(std::string_view text) { return Byte(7).Short(text); }
    // A property name is a bare short string; its value follows with its own tag.
    TFormBytes& Prop(std::string_view name) { return Short(name); }
    // A zero byte closes an object's properties, its children, a list or a collection item.
    TFormBytes& End() { return Byte(0); }
};

// A form resource: the 16-bit resource entry named `name`, the signature and `body`.
std::string Resource(const std::string& body, const std::string& name = "TFORM1")
{
    TFormBytes bytes;
    // For "TFORM1": 0xFF at 0, type 10 at 1, the name from 3 with its zero at 9, a two-byte field
    // at 10, at 12 the size counting signature and body, and "TPF0" at 16.
    bytes.Byte(0xFF).Le(10, 2).Bytes(name).Byte(0).Le(0x1030, 2).Le(4 + body.size(), 4).Bytes("TPF0").Bytes(body);
    return bytes.Data;
}

// The root object "Form1: TForm1" with one property `Value` holding `value`.
std::string FormWithValue(const std::string& value)
{
    TFormBytes body;
    // Class name first, then object name; the two ends close Form1's properties and its children.
    body.Short("TForm1").Short("Form1").Prop("Value").Bytes(value).End().End();
    return Resource(body.Data);
}

// Gives the message of the conversion's EFormResourceError, or "no error" when the bytes convert;
// other exceptions pass through.
std::string ConversionError(const std::string& resource)
{
    try {
        FormResourceToText(resource);
    } catch (const EFormResourceError& e) {
        return e.what();
    }
    return "no error";
}

} // namespace

TEST(FormResourceText, EveryKindOfValueHasItsText)
{
    // piece fills exactly one 64-character piece of a long string; ones is the hex of 32 bytes of
    // 0x01, one full line of binary data.
    const std::string piece(64, 'x');
    std::string ones;
    for (int i = 0; i < 32; ++i)
        ones += "01";
    // Extended holds an 8-byte mantissa with its leading bit, then sign and exponent biased by
    // 0x3FFF: 0xC000... is binary 1.1 and 0x3FFF is 2^0, so 1.5; 0xC002 sets the sign with
    // exponent 3 on mantissa 1, so -8. Currency counts ten-thousandths: 12345 is 1.2345.
    struct Case {
        const char* Name;
        std::string Bytes;
        std::string Text;
    };
    // Tags used: 19 eight-byte integer; 12 string with four-byte length, 70 characters split 64 +
    // 6; 18 wide string counting 4 characters in 8 bytes and 20 UTF-8 counting 5 bytes, both
    // showing é as #233; 1 list with 8 false, 9 true, 13 nil; 11 set ended by an empty name; 10
    // binary; 14 collection whose items may start with an index, giving item [3].
    const std::vector<Case> cases = {
        {"8-bit integer", TFormBytes().Int(-5).Data, "-5"},
        {"16-bit integer", TFormBytes().Int(300).Data, "300"},
        {"32-bit integer", TFormBytes().Int(-70000).Data, "-70000"},
        {"64-bit integer", TFormBytes().Byte(19).Le(5000000000ULL, 8).Data, "5000000000"},
        {"string", TFormBytes().String("Form1").Data, "'Form1'"},
        {"empty string", TFormBytes().String("").Data, "''"},
        {"quote doubled", TFormBytes().String("it's").Data, "'it''s'"},
        {"control characters as codes", TFormBytes().String("a\r\nb").Data, "'a'#13#10'b'"},
        {"code page letters stay", TFormBytes().String("Caf\xE9").Data, "'Caf\xE9'"},
        {"long string in pieces of 64", TFormBytes().Byte(12).Le(70, 4).Bytes(piece + "yyyyyy").Data,
         "'" + piece + "' +\n    'yyyyyy'"},
        {"wide string", TFormBytes().Byte(18).Le(4, 4).Bytes(std::string("C\0a\0f\0\xE9\0", 8)).Data, "'Caf'#233"},
        {"UTF-8 string", TFormBytes().Byte(20).Le(5, 4).Bytes("Caf\xC3\xA9").Data, "'Caf'#233"},
        {"identifier", TFormBytes().Ident("alClient").Data, "alClient"},
        {"false, true, nil", TFormBytes().Byte(1).Byte(8).Byte(9).Byte(13).End().Data,
         "(\n    False\n    True\n    nil)"},
        {"set", TFormBytes().Byte(11).Short("akLeft").Short("akTop").Short("").Data, "[akLeft, akTop]"},
        {"empty set", TFormBytes().Byte(11).Short("").Data, "[]"},
        {"list of strings", TFormBytes().Byte(1).String("one").String("two").End().Data,
         "(\n    'one'\n    'two')"},
        {"empty list", TFormBytes().Byte(1).End().Data, "()"},
        {"binary data in lines of 32 bytes",
         TFormBytes().Byte(10).Le(33, 4).Bytes(std::string(32, '\x01') + "\xFF").Data,
         "{\n    " + ones + "\n    FF}"},
        {"collection", TFormBytes().Byte(14).Byte(1).Prop("Caption").String("a").End().Int(3).Byte(1).End().End().Data,
         "<\n    item\n      Caption = 'a'\n    end\n    item [3]\n    end>"},
        {"extended", TFormBytes().Byte(5).Le(0xC000000000000000ULL, 8).Le(0x3FFF, 2).Data, "1.5"},
        {"negative extended", TFormBytes().Byte(5).Le(0x8000000000000000ULL, 8).Le(0xC002, 2).Data, "-8"},
        {"double", TFormBytes().Byte(21).Le(std::bit_cast<std::uint64_t>(0.25), 8).Data, "0.25"},
        {"large double", TFormBytes().Byte(21).Le(std::bit_cast<std::uint64_t>(1e20), 8).Data, "1E20"},
        {"single", TFormBytes().Byte(15).Le(std::bit_cast<std::uint32_t>(2.5f), 4).Data, "2.5s"},
        {"currency", TFormBytes().Byte(16).Le(12345, 8).Data, "1.2345c"},
        {"date", TFormBytes().Byte(17).Le(std::bit_cast<std::uint64_t>(36526.5), 8).Data, "36526.5d"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Each value sits in a root object with two-space indent, and the text ends with "end" and
        // a line break.
        EXPECT_EQ(FormResourceToText(FormWithValue(c.Bytes)), "object Form1: TForm1\n  Value = " + c.Text + "\nend\n");
    }
}

TEST(FormResourceText, ObjectsNestWithTheirHeaders)
{
    // After Form1's properties come its children: the panel, whose own children follow its
    // properties, then the timer.
    TFormBytes body;
    body.Short("TForm1").Short("Form1").Prop("Caption").String("Main").End();
    body.Short("TPanel").Short("Panel1").Prop("Align").Ident("alTop").End();
    // 0xF1 marks an inherited object, 0xF3 one followed by a child position as an integer, 0xF4 an
    // inline one; the prefix comes before the class name.
    body.Byte(0xF1).Short("TButton").Short("OK").End().End(); // inherited
    body.Byte(0xF3).Int(2).Short("TLabel").Short("Title").End().End(); // inherited at child position 2
    body.Byte(0xF4).Short("TFrame1").Short("Frame").End().End(); // inline
    body.End(); // Panel1's children
    // An empty object name leaves only the class in the header line.
    body.Short("TTimer").Short("").End().End(); // an object without a name
    body.End(); // Form1's children
    EXPECT_EQ(FormResourceToText(Resource(body.Data)),
              "object Form1: TForm1\n"
              "  Caption = 'Main'\n"
              "  object Panel1: TPanel\n"
              "    Align = alTop\n"
              "    inherited OK: TButton\n"
              "    end\n"
              "    inherited Title: TLabel [2]\n"
              "    end\n"
              "    inline Frame: TFrame1\n"
              "    end\n"
              "  end\n"
              "  object TTimer\n"
              "  end\n"
              "end\n");
    // A resource named by number, and bytes after the declared size, which belong to no form.
    TFormBytes numbered;
    const std::string form = TFormBytes().Short("TForm2").Short("F").End().End().Data;
    // 0xFF where the name would start puts a 16-bit number, 7, in its place; the declared size
    // stops the reader before "garbage".
    numbered.Byte(0xFF).Le(10, 2).Byte(0xFF).Le(7, 2).Le(0x1030, 2).Le(4 + form.size(), 4).Bytes("TPF0").Bytes(form);
    EXPECT_EQ(FormResourceToText(numbered.Data + "garbage"), "object F: TForm2\nend\n");
}

TEST(FormResourceText, DataThatIsNoFormResourceIsRefused)
{
    const std::string form = TFormBytes().Short("TForm1").Short("Form1").End().End().Data;
    std::string deep = TFormBytes().Short("TForm1").Short("Form1").Prop("Deep").Data;
    // Deep's value opens 100 nested lists and closes them, then two zeros end the properties and
    // children; only its depth is wrong, so nesting is bounded at or below 100 levels.
    deep += std::string(100, '\x01') + std::string(100, '\0') + std::string(2, '\0');
    std::string shortSize = Resource(form);
    // Offset 12 is the size's low byte (3 header bytes, TFORM1 with its zero, the two-byte field);
    // 6 covers "TPF0", the length byte and the T.
    shortSize[3 + 7 + 2] = 6; // the declared size ends inside the class name
    struct Case {
        const char* Name;
        std::string Bytes;
        const char* Error;
    };
    // A wrong header, signature, name or depth gives Invalid stream format; running out of bytes
    // gives Stream read error; an unknown tag such as 0x30, or a collection item opened by tag 6
    // instead of a list, gives Invalid property value.
    const std::vector<Case> cases = {
        {"empty file", "", "Invalid stream format"},
        {"a form in its text form", "object Form1: TForm1\r\n  Caption = 'x'\r\nend\r\n", "Invalid stream format"},
        {"a resource of another type", "\xFF\x05" + Resource(form).substr(2), "Invalid stream format"},
        {"no signature", Resource(form).replace(3 + 7 + 6, 4, "TPF1"), "Invalid stream format"},
        {"a name without its end", std::string("\xFF\x0A\x00TFORM", 8), "Stream read error"},
        {"cut inside a value", FormWithValue(TFormBytes().Byte(4).Le(1, 2).Data), "Stream read error"},
        {"a length past the end", FormWithValue(TFormBytes().Byte(12).Le(0xFFFFFFFF, 4).Data), "Stream read error"},
        {"a size that ends early", shortSize, "Stream read error"},
        {"a value of no known type", FormWithValue(TFormBytes().Byte(0x30).Data), "Invalid property value"},
        {"a collection item that is no list", FormWithValue(TFormBytes().Byte(14).Byte(6).Data),
         "Invalid property value"},
        {"nesting without bound", Resource(deep), "Invalid stream format"},
        {"a name with a line break",
         Resource(TFormBytes().Short("TForm1").Short("Form1").Prop("A\nB").Ident("x").End().End().Data),
         "Invalid stream format"},
        {"an identifier with a zero byte", FormWithValue(TFormBytes().Ident(std::string("a\0b", 3)).Data),
         "Invalid stream format"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(ConversionError(c.Bytes), c.Error);
    }
}

TEST(FormResourceText, TheSearcherSearchesFormsInTheirTextForm)
{
    TempDir dir;
    TFormBytes body;
    body.Short("TForm1").Short("MainForm").Prop("Caption").String("Hello World").End();
    body.Short("TMemo").Short("Memo1").Prop("Lines.Strings");
    body.Byte(1).String("first").String("hello again").End(); // the list
    body.End().End(); // the memo's properties and children
    body.End();
    const std::string resource = Resource(body.Data);
    struct Hit {
        int LineNo;
        std::string Line;
        int SPos;
        bool operator==(const Hit&) const = default;
    };
    TSearcher searcher;
    searcher.SetBufSize(30000);
    searcher.SetPattern("hello");
    std::vector<Hit> hits;
    searcher.OnFound = [&hits](TSearcher&, int lineNo, std::string_view line, int sPos, int) {
        hits.push_back({lineNo, std::string(line), sPos});
    };
    // The text form's lines: 1 the header, 2 the caption, 3 Memo1's header, 4 "Lines.Strings = (",
    // 5 'first', 6 'hello again'). Positions count from 1 and case is ignored: 13 characters
    // precede the H of 'Hello World', so 14.
    const std::vector<Hit> expected = {{2, "  Caption = 'Hello World'", 14}, {6, "      'hello again')", 8}};
    // The extension is matched without regard to case.
    for (const char* name : {"Main.DFM", "main.dfm"}) {
        SCOPED_TRACE(name);
        hits.clear();
        searcher.SetFileName(dir.Write(name, resource));
        searcher.Execute();
        EXPECT_EQ(hits, expected);
    }
    // The same bytes under another name are binary; a form already in its text form is
    // searched as it stands; a damaged resource is refused; after each the next file is searched.
    searcher.SetFileName(dir.Write("main.res", resource));
    EXPECT_THROW(searcher.Execute(), ESearchBinaryFile);
    hits.clear();
    searcher.SetFileName(dir.Write("text.dfm", "object Form1: TForm1\r\n  Caption = 'Hello'\r\nend\r\n"));
    searcher.Execute();
    EXPECT_EQ(hits, (std::vector<Hit>{{2, "  Caption = 'Hello'", 14}}));
    searcher.SetFileName(dir.Write("damaged.dfm", resource.substr(0, resource.size() / 2)));
    EXPECT_THROW(searcher.Execute(), EFormResourceError);
    hits.clear();
    // A search after the refused files finds the same two hits, so neither exception leaves the
    // searcher unusable.
    searcher.SetFileName(dir.Write("again.dfm", resource));
    searcher.Execute();
    EXPECT_EQ(hits, expected);
}

TEST(FormResourceTextFuzz, MutatedResourcesAreConvertedOrRefusedCleanly)
{
    TFormBytes body;
    // The seed carries many kinds of value from above, so mutations start from many reader paths:
    // integers, lists, long and wide strings, set, binary, collection, extended, double, and an
    // inherited child at position 1.
    body.Short("TForm1").Short("Form1").Prop("Caption").String("Main").Prop("Width").Int(640);
    body.Prop("Lines.Strings").Byte(1).String("a").Byte(12).Le(3, 4).Bytes("bcd").End();
    body.Prop("Anchors").Byte(11).Short("akLeft").Short("").Prop("Data").Byte(10).Le(2, 4).Bytes("\x01\x02");
    body.Prop("Items").Byte(14).Int(1).Byte(1).Prop("Text").Byte(18).Le(1, 4).Bytes(std::string("x\0", 2)).End().End();
    body.Prop("Scale").Byte(5).Le(0xC000000000000000ULL, 8).Le(0x3FFF, 2).Prop("F").Byte(21).Le(0, 8);
    body.End();
    body.Byte(0xF3).Int(1).Short("TButton").Short("OK").Prop("Default").Byte(9).End().End();
    body.End();
    const std::vector<std::string> seeds = {Resource(body.Data),
                                            FormWithValue(TFormBytes().Byte(20).Le(2, 4).Bytes("\xC3\xA9").Data),
                                            Resource(TFormBytes().Short("T").Short("").End().End().Data)};
    fuzz::TFuzzOptions options;
    options.Cases = 20000;
    options.MaxInputSize = 8192;
    // Pieces seen above: the signature, the header start, the list, end, collection and 0xF3
    // bytes, a four-byte length of all ones, and a long string claiming 127 bytes.
    options.Dictionary = {"TPF0", std::string("\xFF\x0A\x00", 3), std::string("\x01", 1), std::string("\x0E", 1),
                          std::string("\0", 1), std::string("\xFF\xFF\xFF\xFF", 4), std::string("\xF3", 1),
                          std::string("\x0C\x00\x00\x00\x7F", 5)};
    // Each mutated input must convert or throw EFormResourceError; any other exception fails, and
    // a converted text must hold no zero byte and end with its last "end" line.
    fuzz::FuzzReader("form-resource", seeds, [](const std::string& input) {
        try {
            const std::string text = FormResourceToText(input);
            EXPECT_EQ(text.find('\0'), std::string::npos) << "a text form holds no zero byte";
            EXPECT_EQ(text.rfind("end\n"), text.size() - 4);
        } catch (const EFormResourceError&) {
        }
    }, options);
}
