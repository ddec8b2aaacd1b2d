// The editor's published properties in a form stream: each one whose value differs from its
// declared default (sub-objects as "Gutter.Width" and the like, references to other components
// by their names), then the key bindings as their differences from the default set.

#include "SrcEdit/Source/view/SrcEdit.h"

#include "SrcEdit/Source/commands/SrcEditKeyStream.h"

#include "Platform/controls/AlignLayout.h"
#include "Platform/controls/Menus.h"
#include "Platform/core/Exceptions.h"
#include "Platform/files/PropertyStream.h"
#include "Platform/graphics/Colors.h"
#include "Platform/text/Strings.h"

#include <QImage>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace {

using TEdit = TCustomSrcEdit;

// Every value read from the stream that is rejected ends here. The EReadError stops the whole read
// before the value reaches the editor, and ReadProperties catches it only to call Loaded before
// passing it on.
[[noreturn]] void InvalidValue()
{
    throw EReadError("Invalid property value");
}

// One entry of the property table. Write and Read must agree on the value's shape, because
// ReadProperty hands Read a reader positioned just past the name, and ReadProperties expects the
// next name to follow directly after the value.
struct TProperty {
    std::string Name;
    // Asked before each write. False skips both name and value, so a later read never touches that
    // property and the editor keeps the value it had before the read.
    std::function<bool(const TEdit&)> Stored;
    std::function<void(const TEdit&, TWriter&)> Write;
    // Must consume exactly one value, even when it then leaves the editor unchanged. Otherwise the
    // next ReadStr in ReadProperties starts in the middle of a value.
    std::function<void(TEdit&, TReader&)> Read;
};

// The values an integer property takes from a stream.
// why: a form stream comes from outside; a size that would overflow the editor's pixel
// arithmetic, or a font too large to draw, is refused rather than taken.
struct TRange {
    // With these bounds, a property given no range accepts every value ReadInteger can return.
    std::int32_t Low = INT32_MIN;
    std::int32_t High = INT32_MAX;
};
// Both bounds are inclusive. Pixels is the signed 16-bit span, and WidgetSizes runs from 0 to 2^24
// − 1, so a negative constraint is refused.
constexpr TRange Pixels{-32768, 32767};
constexpr TRange Columns{-1000000, 1000000};
constexpr TRange FontHeights{-1000, 1000};
constexpr TRange WidgetSizes{0, 16777215};
constexpr TRange LineNumbers{-1000000000, 1000000000};

// Stored compares with byDefault, so a value equal to the default is never written. The range is
// checked only when reading. For example, Gutter.Width read as 40000 is above Pixels.High (32767),
// so InvalidValue throws and SetWidth is never called.
template <class Get, class Put>
TProperty Integer(std::string name, Get get, Put put, std::int32_t byDefault, TRange range = {})
{
    return {std::move(name), [=](const TEdit& e) { return get(e) != byDefault; },
            [=](const TEdit& e, TWriter& w) { w.WriteInteger(get(e)); },
            [=](TEdit& e, TReader& r) {
                // The range test runs on the raw stream value before put, so a setter never sees
                // an out-of-range number.
                const std::int32_t value = r.ReadInteger();
                if (value < range.Low || value > range.High)
                    InvalidValue();
                put(e, value);
            }};
}

// Booleans take no range: any value ReadBoolean returns goes straight to put.
template <class Get, class Put>
TProperty Boolean(std::string name, Get get, Put put, bool byDefault)
{
    return {std::move(name), [=](const TEdit& e) { return get(e) != byDefault; },
            [=](const TEdit& e, TWriter& w) { w.WriteBoolean(get(e)); },
            [=](TEdit& e, TReader& r) { put(e, r.ReadBoolean()); }};
}

// A colour with a name is written as that name ("clNavy"), any other as its number.
template <class Get, class Put>
TProperty Color(std::string name, Get get, Put put, TColor byDefault)
{
    // A value equal to byDefault is skipped before this runs, so only non-default colours reach
    // ColorToIdent.
    return {std::move(name), [=](const TEdit& e) { return get(e) != byDefault; },
            [=](const TEdit& e, TWriter& w) {
                std::string ident;
                if (ColorToIdent(get(e), ident))
                    w.WriteIdent(ident);
                else
                    w.WriteInteger(get(e));
            },
            [=](TEdit& e, TReader& r) {
                TColor color = clNone;
                // NextValue only peeks at the type, so the branch can choose which reader call
                // consumes the value. An unknown colour name is refused, but a number is taken as
                // it stands, with no range.
                if (r.NextValue() == TValueType::vaIdent) {
                    if (!IdentToColor(r.ReadIdent(), color))
                        InvalidValue();
                } else {
                    color = r.ReadInteger();
                }
                put(e, color);
            }};
}

// An enumeration by the names of its values, in order.
template <class E, class Get, class Put>
TProperty Enumeration(std::string name, std::vector<std::string> names, Get get, Put put, E byDefault)
{
    // The written name is the one at the enum's numeric value, and a read name becomes its
    // position, so `names` must list the values in declaration order. For example, in BorderStyle
    // {"bsNone", "bsSingle"}, "bsSingle" reads as 1. A value past the end of `names` makes at()
    // throw std::out_of_range while writing.
    return {std::move(name), [=](const TEdit& e) { return get(e) != byDefault; },
            [=](const TEdit& e, TWriter& w) { w.WriteIdent(names.at(static_cast<size_t>(get(e)))); },
            [=](TEdit& e, TReader& r) {
                // Names are matched exactly, case included. Any name not in the list is refused
                // rather than mapped to a default.
                const auto found = std::find(names.begin(), names.end(), r.ReadIdent());
                if (found == names.end())
                    InvalidValue();
                put(e, static_cast<E>(found - names.begin()));
            }};
}

// A set by the names of its members; bit n of the value is member n of `names`.
template <class Get, class Put>
TProperty Members(std::string name, std::vector<std::string> names, Get get, Put put, std::uint32_t byDefault)
{
    // A value equal to byDefault is skipped. Otherwise the set lists only members whose bit is
    // set, in the order of `names`, and bits at or past names.size() are not written.
    return {std::move(name), [=](const TEdit& e) { return get(e) != byDefault; },
            [=](const TEdit& e, TWriter& w) {
                std::vector<std::string> present;
                // Shifting 1 by i is defined only for i below 32, so `names` holds at most 32
                // members. Options uses 27 of them.
                for (size_t i = 0; i < names.size(); ++i)
                    if (get(e) & (std::uint32_t{1} << i))
                        present.push_back(names[i]);
                w.WriteSet(present);
            },
            [=](TEdit& e, TReader& r) {
                // An empty set reads as 0, that is, no members. A name given twice just sets the
                // same bit again. For example, Anchors [akLeft, akTop] reads as 1 | 2 = 3.
                std::uint32_t bits = 0;
                for (const std::string& member : r.ReadSet()) {
                    const auto found = std::find(names.begin(), names.end(), member);
                    if (found == names.end())
                        InvalidValue();
                    bits |= std::uint32_t{1} << (found - names.begin());
                }
                put(e, bits);
            }};
}

// Compared as whole strings with the default, so even a change of case makes the text stored.
template <class Get, class Put>
TProperty Text(std::string name, Get get, Put put, std::string byDefault)
{
    return {std::move(name), [=](const TEdit& e) { return get(e) != byDefault; },
            [=](const TEdit& e, TWriter& w) { w.WriteString(get(e)); },
            [=](TEdit& e, TReader& r) { put(e, r.ReadString()); }};
}

// A reference to another component, by its name among the components of the editor's owner (the
// form). A component without a name cannot be named, so it is not written; a name the form does
// not hold, or one of a component of another kind, leaves the property as it is.
template <class T, class Get, class Put>
TProperty Reference(std::string name, Get get, Put put)
{
    // Only a non-null component with a non-empty name is stored, so the write side never
    // dereferences null.
    return {std::move(name), [=](const TEdit& e) { return get(e) && !get(e)->Name().empty(); },
            [=](const TEdit& e, TWriter& w) { w.WriteIdent(get(e)->Name()); },
            [=](TEdit& e, TReader& r) {
                // The name is consumed before the owner check, so the stream moves past the value
                // even when there is no form to look in.
                const std::string target = r.ReadIdent();
                if (!e.Owner())
                    return;
                if (T* component = dynamic_cast<T*>(e.Owner()->FindComponent(target)))
                    put(e, component);
            }};
}

// why: a control that follows its parent's colour, hint or look keeps none of its own, while one
// that does not keeps its own whatever it is.
TProperty StoredWhile(TProperty property, std::function<bool(const TEdit&)> own)
{
    // The given test replaces the comparison with the default entirely. For example, Ctl3D is
    // written whenever ParentCtl3D is false, even when its value is the default true.
    property.Stored = std::move(own);
    return property;
}

// Style is read and written through Members, so bit n of the font's style bits stands for name n
// here, fsBold being bit 0.
const std::vector<std::string> FontStyleNames{"fsBold", "fsItalic", "fsUnderline", "fsStrikeOut"};

// The published properties of a font, under `prefix`; a read value goes to a copy of the font
// that `put` gives to its owner, as a form assigns a whole font.
template <class Get, class Put, class Use>
void AddFont(std::vector<TProperty>& list, const std::string& prefix, Get get, Put put, Use stored,
             const TFont& byDefault)
{
    // Builds a setter that copies the current font, changes one field and hands the whole copy to
    // put. Each font sub-property read therefore makes its own put call: reading Font.Height and
    // then Font.Name calls SetFont twice.
    const auto with = [put, get](auto change) {
        return [put, get, change](TEdit& e, auto value) {
            TFont font;
            font.Assign(get(e));
            change(font, value);
            put(e, font);
        };
    };
    // ANDs the font-wide test with each field's default test. With ParentFont true, no Font.*
    // entry is written. With it false, only fields that differ from `byDefault` are written.
    const auto add = [&](TProperty property) {
        const auto own = property.Stored;
        property.Stored = [own, stored](const TEdit& e) { return stored(e) && own(e); };
        list.push_back(std::move(property));
    };
    // Charset is clamped rather than refused: the range is left open and the setter forces the
    // value into 0..255, so 300 becomes 255 and -5 becomes 0.
    add(Integer(prefix + "Charset", [get](const TEdit& e) { return std::int32_t{get(e).Charset()}; },
                with([](TFont& f, std::int32_t v) { f.SetCharset(static_cast<TFontCharset>(std::clamp(v, 0, 255))); }),
                byDefault.Charset()));
    add(Color(prefix + "Color", [get](const TEdit& e) { return get(e).Color(); },
              with([](TFont& f, TColor v) { f.SetColor(v); }), byDefault.Color()));
    // Font height is the one font field with a read range: FontHeights, from -1000 to 1000
    // inclusive.
    add(Integer(prefix + "Height", [get](const TEdit& e) { return std::int32_t{get(e).Height()}; },
                with([](TFont& f, std::int32_t v) { f.SetHeight(v); }), byDefault.Height(), FontHeights));
    add(Text(prefix + "Name", [get](const TEdit& e) { return get(e).Name(); },
             with([](TFont& f, const std::string& v) { f.SetName(v); }), byDefault.Name()));
    add(Enumeration(prefix + "Pitch", {"fpDefault", "fpVariable", "fpFixed"},
                    [get](const TEdit& e) { return get(e).Pitch(); },
                    with([](TFont& f, TFontPitch v) { f.SetPitch(v); }), byDefault.Pitch()));
    // The default style bits come from the same Bits() call as the value, so both are compared in
    // the same bit layout.
    add(Members(prefix + "Style", FontStyleNames, [get](const TEdit& e) { return get(e).Style().Bits(); },
                with([](TFont& f, std::uint32_t v) { f.SetStyle(TFontStyles::FromBits(v)); }),
                byDefault.Style().Bits()));
}

// A picture as its width, height and ARGB pixels, four bytes each, all little-endian.
std::string PictureBytes(const QImage& picture)
{
    // Conversion to ARGB32 makes pixel() return 0xAARRGGBB whatever the source format. The result
    // is an 8-byte header followed by width × height words, row by row, so a 2 by 1 picture gives
    // 8 + 8 = 16 bytes.
    const QImage argb = picture.convertToFormat(QImage::Format_ARGB32);
    std::string bytes;
    const auto put = [&](std::uint32_t v) {
        // Byte i holds bits 8i to 8i+7 of v, so the low byte comes first. PictureFromBytes
        // reassembles each word the same way.
        for (int i = 0; i < 4; ++i)
            bytes += static_cast<char>(v >> (8 * i));
    };
    put(static_cast<std::uint32_t>(argb.width()));
    put(static_cast<std::uint32_t>(argb.height()));
    for (int y = 0; y < argb.height(); ++y)
        for (int x = 0; x < argb.width(); ++x)
            put(argb.pixel(x, y));
    return bytes;
}

QImage PictureFromBytes(const std::string& bytes)
{
    // Reads a little-endian word at `at`. The caller must make sure bytes holds at least at + 4
    // bytes, because operator[] does no bounds check.
    const auto get = [&](size_t at) {
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v |= std::uint32_t{static_cast<unsigned char>(bytes[at + static_cast<size_t>(i)])} << (8 * i);
        return v;
    };
    // Fewer than 8 bytes cannot hold the two header words, and get(4) would read past the end.
    if (bytes.size() < 8)
        InvalidValue();
    const std::uint32_t width = get(0);
    const std::uint32_t height = get(4);
    // why: a damaged size must not make us allocate what the value does not hold.
    if (width > 0x7FFF || height > 0x7FFF || (bytes.size() - 8) / 4 != std::uint64_t{width} * height ||
        (bytes.size() - 8) % 4 != 0)
        InvalidValue();
    // The size checks make the loop read exactly the pixel words present. Because width and height
    // are at most 0x7FFF, 8 + 4 × (y × width + x) stays below 2^32, so the 32-bit offset cannot
    // wrap. A 0 by 0 header with nothing after it passes and gives a null image.
    QImage picture(static_cast<int>(width), static_cast<int>(height), QImage::Format_ARGB32);
    for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x)
            picture.setPixel(static_cast<int>(x), static_cast<int>(y), get(8 + 4 * (y * width + x)));
    return picture;
}

// Built once, on the first call, from a function-local static whose initialisation C++ runs only
// once. The list order is the order WriteProperties writes in. ReadProperty takes the first entry
// whose name matches, so names must stay unique.
const std::vector<TProperty>& Properties()
{
    static const std::vector<TProperty> list = [] {
        std::vector<TProperty> p;
        // Used as the gutter font's overall test, so each Gutter.Font.* entry depends only on its
        // own comparison with the gutter's default font.
        const auto always = [](const TEdit&) { return true; };
        // The editor's own, as the control declares them.
        p.push_back(Color("ActiveLineColor", [](const TEdit& e) { return e.ActiveLineColor(); },
                          [](TEdit& e, TColor v) { e.SetActiveLineColor(v); }, clNone));
        {
            // The defaults come from a freshly built options object, read once while the table is
            // built. Later changes to an editor's options are compared against these values.
            const TSrcBookMarkOpt defaults(nullptr);
            // Setters need the mutable options and getters the const ones, which is why there are
            // two accessors.
            const auto opt = [](TEdit& e) -> TSrcBookMarkOpt& { return e.BookMarkOptions(); };
            const auto cOpt = [](const TEdit& e) -> const TSrcBookMarkOpt& { return e.BookMarkOptions(); };
            // The images are looked up as a plain TComponent, so any component the form holds
            // under that name is accepted.
            p.push_back(Reference<TComponent>(
                "BookMarkOptions.BookmarkImages", [cOpt](const TEdit& e) { return cOpt(e).BookmarkImages(); },
                [opt](TEdit& e, TComponent* v) { opt(e).SetBookmarkImages(v); }));
            p.push_back(Boolean("BookMarkOptions.DrawBookmarksFirst",
                                [cOpt](const TEdit& e) { return cOpt(e).DrawBookmarksFirst(); },
                                [opt](TEdit& e, bool v) { opt(e).SetDrawBookmarksFirst(v); },
                                defaults.DrawBookmarksFirst()));
            p.push_back(Boolean("BookMarkOptions.EnableKeys", [cOpt](const TEdit& e) { return cOpt(e).EnableKeys(); },
                                [opt](TEdit& e, bool v) { opt(e).SetEnableKeys(v); }, defaults.EnableKeys()));
            p.push_back(Boolean("BookMarkOptions.GlyphsVisible",
                                [cOpt](const TEdit& e) { return cOpt(e).GlyphsVisible(); },
                                [opt](TEdit& e, bool v) { opt(e).SetGlyphsVisible(v); }, defaults.GlyphsVisible()));
            p.push_back(Integer("BookMarkOptions.LeftMargin", [cOpt](const TEdit& e) { return cOpt(e).LeftMargin(); },
                                [opt](TEdit& e, std::int32_t v) { opt(e).SetLeftMargin(v); }, defaults.LeftMargin(),
                                Pixels));
            // Both bookmark offsets are bounded by Pixels when read, like the other pixel sizes in
            // the table.
            p.push_back(Integer("BookMarkOptions.Xoffset", [cOpt](const TEdit& e) { return cOpt(e).Xoffset(); },
                                [opt](TEdit& e, std::int32_t v) { opt(e).SetXoffset(v); }, defaults.Xoffset(), Pixels));
        }
        p.push_back(Enumeration("BorderStyle", {"bsNone", "bsSingle"}, [](const TEdit& e) { return e.BorderStyle(); },
                                [](TEdit& e, TBorderStyle v) { e.SetBorderStyle(v); }, TBorderStyle::bsSingle));
        p.push_back(Integer("ExtraLineSpacing", [](const TEdit& e) { return e.ExtraLineSpacing(); },
                            [](TEdit& e, std::int32_t v) { e.SetExtraLineSpacing(v); }, 0, Pixels));
        {
            // A default-constructed gutter supplies every Gutter.* default below, including its
            // font.
            const TSrcGutter defaults;
            const auto gutter = [](TEdit& e) -> TSrcGutter& { return e.Gutter(); };
            const auto g = [](const TEdit& e) -> const TSrcGutter& { return e.Gutter(); };
            p.push_back(Boolean("Gutter.AutoSize", [g](const TEdit& e) { return g(e).AutoSize(); },
                                [gutter](TEdit& e, bool v) { gutter(e).SetAutoSize(v); }, defaults.AutoSize()));
            p.push_back(Enumeration("Gutter.BorderStyle", {"gbsNone", "gbsMiddle", "gbsRight"},
                                    [g](const TEdit& e) { return g(e).BorderStyle(); },
                                    [gutter](TEdit& e, TSrcGutterBorderStyle v) { gutter(e).SetBorderStyle(v); },
                                    defaults.BorderStyle()));
            p.push_back(Color("Gutter.Color", [g](const TEdit& e) { return g(e).Color(); },
                              [gutter](TEdit& e, TColor v) { gutter(e).SetColor(v); }, defaults.Color()));
            p.push_back(Color("Gutter.BorderColor", [g](const TEdit& e) { return g(e).BorderColor(); },
                              [gutter](TEdit& e, TColor v) { gutter(e).SetBorderColor(v); }, defaults.BorderColor()));
            // The cursor number is taken without a range and cast straight to TCursor.
            p.push_back(Integer("Gutter.Cursor", [g](const TEdit& e) { return std::int32_t{g(e).Cursor()}; },
                                [gutter](TEdit& e, std::int32_t v) { gutter(e).SetCursor(static_cast<TCursor>(v)); },
                                defaults.Cursor()));
            // DigitCount has no read range, unlike the gutter offsets and width.
            p.push_back(Integer("Gutter.DigitCount", [g](const TEdit& e) { return g(e).DigitCount(); },
                                [gutter](TEdit& e, std::int32_t v) { gutter(e).SetDigitCount(v); },
                                defaults.DigitCount()));
            // Gutter.Font.* entries are always eligible and are written field by field whenever
            // they differ from the gutter's default font.
            AddFont(p, "Gutter.Font.", [](const TEdit& e) -> const TFont& { return e.Gutter().Font(); },
                    [](TEdit& e, const TFont& f) { e.Gutter().SetFont(f); }, always, defaults.Font());
            p.push_back(Boolean("Gutter.LeadingZeros", [g](const TEdit& e) { return g(e).LeadingZeros(); },
                                [gutter](TEdit& e, bool v) { gutter(e).SetLeadingZeros(v); }, defaults.LeadingZeros()));
            p.push_back(Integer("Gutter.LeftOffset", [g](const TEdit& e) { return g(e).LeftOffset(); },
                                [gutter](TEdit& e, std::int32_t v) { gutter(e).SetLeftOffset(v); },
                                defaults.LeftOffset(), Pixels));
            p.push_back(Integer("Gutter.RightOffset", [g](const TEdit& e) { return g(e).RightOffset(); },
                                [gutter](TEdit& e, std::int32_t v) { gutter(e).SetRightOffset(v); },
                                defaults.RightOffset(), Pixels));
            p.push_back(Boolean("Gutter.ShowLineNumbers", [g](const TEdit& e) { return g(e).ShowLineNumbers(); },
                                [gutter](TEdit& e, bool v) { gutter(e).SetShowLineNumbers(v); },
                                defaults.ShowLineNumbers()));
            p.push_back(Boolean("Gutter.UseFontStyle", [g](const TEdit& e) { return g(e).UseFontStyle(); },
                                [gutter](TEdit& e, bool v) { gutter(e).SetUseFontStyle(v); }, defaults.UseFontStyle()));
            p.push_back(Boolean("Gutter.Visible", [g](const TEdit& e) { return g(e).Visible(); },
                                [gutter](TEdit& e, bool v) { gutter(e).SetVisible(v); }, defaults.Visible()));
            p.push_back(Integer("Gutter.Width", [g](const TEdit& e) { return g(e).Width(); },
                                [gutter](TEdit& e, std::int32_t v) { gutter(e).SetWidth(v); }, defaults.Width(),
                                Pixels));
            // why: LineNumberStart sets ZeroStart as it goes, so it is read first and ZeroStart after it.
            p.push_back(Integer("Gutter.LineNumberStart", [g](const TEdit& e) { return g(e).LineNumberStart(); },
                                [gutter](TEdit& e, std::int32_t v) { gutter(e).SetLineNumberStart(v); },
                                defaults.LineNumberStart(), LineNumbers));
            p.push_back(Boolean("Gutter.ZeroStart", [g](const TEdit& e) { return g(e).ZeroStart(); },
                                [gutter](TEdit& e, bool v) { gutter(e).SetZeroStart(v); }, defaults.ZeroStart()));
            p.push_back(Boolean("Gutter.Gradient", [g](const TEdit& e) { return g(e).Gradient(); },
                                [gutter](TEdit& e, bool v) { gutter(e).SetGradient(v); }, defaults.Gradient()));
            p.push_back(Color("Gutter.GradientStartColor", [g](const TEdit& e) { return g(e).GradientStartColor(); },
                              [gutter](TEdit& e, TColor v) { gutter(e).SetGradientStartColor(v); },
                              defaults.GradientStartColor()));
            p.push_back(Color("Gutter.GradientEndColor", [g](const TEdit& e) { return g(e).GradientEndColor(); },
                              [gutter](TEdit& e, TColor v) { gutter(e).SetGradientEndColor(v); },
                              defaults.GradientEndColor()));
            p.push_back(Integer("Gutter.GradientSteps", [g](const TEdit& e) { return g(e).GradientSteps(); },
                                [gutter](TEdit& e, std::int32_t v) { gutter(e).SetGradientSteps(v); },
                                defaults.GradientSteps()));
        }
        p.push_back(Boolean("HideSelection", [](const TEdit& e) { return e.HideSelection(); },
                            [](TEdit& e, bool v) { e.SetHideSelection(v); }, false));
        // The form's component of that name is cast to a highlighter. A name that belongs to a
        // component of another kind leaves the current highlighter in place.
        p.push_back(Reference<TSrcCustomHighlighter>(
            "Highlighter", [](const TEdit& e) { return e.Highlighter(); },
            [](TEdit& e, TSrcCustomHighlighter* v) { e.SetHighlighter(v); }));
        // Both caret properties share this list because both read and write TSrcEditCaretType
        // through Enumeration.
        const std::vector<std::string> carets{"ctVerticalLine", "ctHorizontalLine", "ctHalfBlock", "ctBlock"};
        p.push_back(Enumeration("InsertCaret", carets, [](const TEdit& e) { return e.InsertCaret(); },
                                [](TEdit& e, TSrcEditCaretType v) { e.SetInsertCaret(v); },
                                TSrcEditCaretType::ctVerticalLine));
        p.push_back(Boolean("InsertMode", [](const TEdit& e) { return e.InsertMode(); },
                            [](TEdit& e, bool v) { e.SetInsertMode(v); }, true));
        // why: a list of the platform's stream holds properties, so the lines are a collection
        // of strings, which a reader that does not know them passes over whole.
        p.push_back({"Lines.Strings", [](const TEdit& e) { return e.Lines().Count() > 0; },
                     [](const TEdit& e, TWriter& w) {
                         // The lines are written as one string per line between a collection
                         // marker and a list end. An empty list is never written, because Stored
                         // needs at least one line.
                         w.WriteCollectionBegin();
                         for (int i = 0; i < e.Lines().Count(); ++i)
                             w.WriteString(e.Lines().Get(i));
                         w.WriteListEnd();
                     },
                     [](TEdit& e, TReader& r) {
                         // ReadValue consumes the type marker. Any value that is not a collection
                         // is refused before a string is read.
                         if (r.ReadValue() != TValueType::vaCollection)
                             InvalidValue();
                         // The lines are gathered into a local list and handed over only after the
                         // list end is read. A read that throws partway leaves the editor's lines
                         // as they were.
                         TStringList lines;
                         while (!r.EndOfList())
                             lines.Add(r.ReadString());
                         r.ReadListEnd();
                         e.SetLines(lines);
                     }});
        // MaxScrollWidth and MaxUndo both default to 1024 and take any 32-bit value when read.
        p.push_back(Integer("MaxScrollWidth", [](const TEdit& e) { return e.MaxScrollWidth(); },
                            [](TEdit& e, std::int32_t v) { e.SetMaxScrollWidth(v); }, 1024));
        p.push_back(Integer("MaxUndo", [](const TEdit& e) { return e.MaxUndo(); },
                            [](TEdit& e, std::int32_t v) { e.SetMaxUndo(v); }, 1024));
        // Member n of this list is bit n of the options bits. Reordering the names changes what
        // every stored Options set means.
        p.push_back(Members("Options",
                            {"eoAltSetsColumnMode", "eoAutoIndent", "eoAutoSizeMaxScrollWidth",
                             "eoDisableScrollArrows", "eoDragDropEditing", "eoDropFiles", "eoEnhanceHomeKey",
                             "eoEnhanceEndKey", "eoGroupUndo", "eoHalfPageScroll", "eoHideShowScrollbars",
                             "eoKeepCaretX", "eoNoCaret", "eoNoSelection", "eoRightMouseMovesCursor",
                             "eoScrollByOneLess", "eoScrollHintFollows", "eoScrollPastEof", "eoScrollPastEol",
                             "eoShowScrollHint", "eoShowSpecialChars", "eoSmartTabDelete", "eoSmartTabs",
                             "eoSpecialLineDefaultFg", "eoTabIndent", "eoTabsToSpaces", "eoTrimTrailingSpaces"},
                            [](const TEdit& e) { return e.Options().Bits(); },
                            [](TEdit& e, std::uint32_t v) { e.SetOptions(TSrcEditorOptions::FromBits(v)); },
                            SrcEditDefaultOptions.Bits()));
        p.push_back(Enumeration("OverwriteCaret", carets, [](const TEdit& e) { return e.OverwriteCaret(); },
                                [](TEdit& e, TSrcEditCaretType v) { e.SetOverwriteCaret(v); },
                                TSrcEditCaretType::ctBlock));
        p.push_back(Boolean("ReadOnly", [](const TEdit& e) { return e.ReadOnly(); },
                            [](TEdit& e, bool v) { e.SetReadOnly(v); }, false));
        // RightEdge is bounded by Columns when read, from -1000000 to 1000000.
        p.push_back(Integer("RightEdge", [](const TEdit& e) { return e.RightEdge(); },
                            [](TEdit& e, std::int32_t v) { e.SetRightEdge(v); }, 80, Columns));
        p.push_back(Color("RightEdgeColor", [](const TEdit& e) { return e.RightEdgeColor(); },
                          [](TEdit& e, TColor v) { e.SetRightEdgeColor(v); }, clSilver));
        p.push_back(Color("ScrollHintColor", [](const TEdit& e) { return e.ScrollHintColor(); },
                          [](TEdit& e, TColor v) { e.SetScrollHintColor(v); }, clInfoBk));
        p.push_back(Enumeration("ScrollHintFormat", {"shfTopLineOnly", "shfTopToBottom"},
                                [](const TEdit& e) { return e.ScrollHintFormat(); },
                                [](TEdit& e, TScrollHintFormat v) { e.SetScrollHintFormat(v); },
                                TScrollHintFormat::shfTopLineOnly));
        p.push_back(Enumeration("ScrollBars", {"ssNone", "ssHorizontal", "ssVertical", "ssBoth"},
                                [](const TEdit& e) { return e.ScrollBars(); },
                                [](TEdit& e, TScrollStyle v) { e.SetScrollBars(v); }, TScrollStyle::ssBoth));
        p.push_back(Reference<TSrcEditSearchCustom>(
            "SearchEngine", [](const TEdit& e) { return e.SearchEngine(); },
            [](TEdit& e, TSrcEditSearchCustom* v) { e.SetSearchEngine(v); }));
        // The selection colours are set through the object SelectedColor() returns, not through a
        // setter on the editor.
        p.push_back(Color("SelectedColor.Background",
                          [](const TEdit& e) { return e.SelectedColor().Background(); },
                          [](TEdit& e, TColor v) { e.SelectedColor().SetBackground(v); }, clHighlight));
        p.push_back(Color("SelectedColor.Foreground",
                          [](const TEdit& e) { return e.SelectedColor().Foreground(); },
                          [](TEdit& e, TColor v) { e.SelectedColor().SetForeground(v); }, clHighlightText));
        p.push_back(Enumeration("SelectionMode", {"smNormal", "smLine", "smColumn"},
                                [](const TEdit& e) { return e.SelectionMode(); },
                                [](TEdit& e, TSrcSelectionMode v) { e.SetSelectionMode(v); },
                                TSrcSelectionMode::smNormal));
        p.push_back(Integer("TabWidth", [](const TEdit& e) { return e.TabWidth(); },
                            [](TEdit& e, std::int32_t v) { e.SetTabWidth(v); }, 8));
        p.push_back(Boolean("WantReturns", [](const TEdit& e) { return e.WantReturns(); },
                            [](TEdit& e, bool v) { e.SetWantReturns(v); }, true));
        p.push_back(Boolean("WantTabs", [](const TEdit& e) { return e.WantTabs(); },
                            [](TEdit& e, bool v) { e.SetWantTabs(v); }, false));
        p.push_back(Boolean("WordWrap", [](const TEdit& e) { return e.WordWrap(); },
                            [](TEdit& e, bool v) { e.SetWordWrap(v); }, false));
        // The glyph is stored only while the image is not null. It travels as the byte string from
        // PictureBytes, and a malformed string throws inside PictureFromBytes before SetGlyph
        // runs.
        p.push_back({"WordWrapGlyph.Glyph",
                     [](const TEdit& e) { return !e.WordWrapGlyph().Glyph().isNull(); },
                     [](const TEdit& e, TWriter& w) {
                         w.WriteString(PictureBytes(e.WordWrapGlyph().Glyph()));
                     },
                     [](TEdit& e, TReader& r) { e.WordWrapGlyph().SetGlyph(PictureFromBytes(r.ReadString())); }});
        p.push_back(Color("WordWrapGlyph.MaskColor",
                          [](const TEdit& e) { return e.WordWrapGlyph().MaskColor(); },
                          [](TEdit& e, TColor v) { e.WordWrapGlyph().SetMaskColor(v); }, clNone));
        p.push_back(Boolean("WordWrapGlyph.Visible",
                            [](const TEdit& e) { return e.WordWrapGlyph().Visible(); },
                            [](TEdit& e, bool v) { e.WordWrapGlyph().SetVisible(v); }, true));

        // From the platform control.
        p.push_back(Enumeration("Align", {"alNone", "alTop", "alBottom", "alLeft", "alRight", "alClient", "alCustom"},
                                [](const TEdit& e) { return AlignOf(e); }, [](TEdit& e, TAlign v) { SetAlign(e, v); },
                                TAlign::alNone));
        // Anchor bit n is name n here, and the stored test compares against DefaultAnchors' bits.
        p.push_back(Members("Anchors", {"akLeft", "akTop", "akRight", "akBottom"},
                            [](const TEdit& e) { return AnchorsOf(e).Bits(); },
                            [](TEdit& e, std::uint32_t v) { SetAnchors(e, TAnchors::FromBits(v)); },
                            DefaultAnchors.Bits()));
        // Adds one Constraints.* integer for a member of TSizeConstraints. The setter copies the
        // current constraints, changes one field and sets them all back. Every field defaults to
        // 0, and WidgetSizes refuses negative values when read.
        const auto limit = [&p](const char* name, int TSizeConstraints::*field) {
            p.push_back(Integer(std::string("Constraints.") + name,
                                [field](const TEdit& e) { return e.Constraints().*field; },
                                [field](TEdit& e, std::int32_t v) {
                                    TSizeConstraints constraints = e.Constraints();
                                    constraints.*field = v;
                                    e.SetConstraints(constraints);
                                },
                                0, WidgetSizes));
        };
        limit("MaxHeight", &TSizeConstraints::MaxHeight);
        limit("MaxWidth", &TSizeConstraints::MaxWidth);
        limit("MinHeight", &TSizeConstraints::MinHeight);
        limit("MinWidth", &TSizeConstraints::MinWidth);
        // Color is written only when the editor does not follow its parent and the colour differs
        // from clWindow. With ParentColor true, even a non-default colour is left out.
        p.push_back(StoredWhile(Color("Color", [](const TEdit& e) { return e.Color(); },
                                      [](TEdit& e, TColor v) { e.SetColor(v); }, clWindow),
                                [](const TEdit& e) { return !e.ParentColor() && e.Color() != clWindow; }));
        p.push_back(StoredWhile(Boolean("Ctl3D", [](const TEdit& e) { return e.Ctl3D(); },
                                        [](TEdit& e, bool v) { e.SetCtl3D(v); }, true),
                                [](const TEdit& e) { return !e.ParentCtl3D(); }));
        p.push_back(Boolean("ParentCtl3D", [](const TEdit& e) { return e.ParentCtl3D(); },
                            [](TEdit& e, bool v) { e.SetParentCtl3D(v); }, true));
        p.push_back(Integer("Cursor", [](const TEdit& e) { return std::int32_t{e.Cursor()}; },
                            [](TEdit& e, std::int32_t v) { e.SetCursor(static_cast<TCursor>(v)); }, crIBeam));
        p.push_back(Boolean("Enabled", [](const TEdit& e) { return e.Enabled(); },
                            [](TEdit& e, bool v) { e.SetEnabled(v); }, true));
        {
            // The font defaults come from SetDefaultFont, so Font.* entries are compared with
            // Courier New at size 10 rather than with a bare TFont.
            TFont defaults;
            TCustomSrcEdit::SetDefaultFont(defaults);
            // Font.* entries are written only while ParentFont is false, and then only for fields
            // that differ from the defaults above.
            AddFont(p, "Font.", [](const TEdit& e) -> const TFont& { return e.Font(); },
                    [](TEdit& e, const TFont& f) { e.SetFont(f); }, [](const TEdit& e) { return !e.ParentFont(); },
                    defaults);
        }
        p.push_back(Boolean("ParentColor", [](const TEdit& e) { return e.ParentColor(); },
                            [](TEdit& e, bool v) { e.SetParentColor(v); }, false));
        p.push_back(Boolean("ParentFont", [](const TEdit& e) { return e.ParentFont(); },
                            [](TEdit& e, bool v) { e.SetParentFont(v); }, false));
        // ShowHint follows the same pattern as Ctl3D: it is written whenever ParentShowHint is
        // false, whatever its value.
        p.push_back(StoredWhile(Boolean("ShowHint", [](const TEdit& e) { return e.ShowHint(); },
                                        [](TEdit& e, bool v) { e.SetShowHint(v); }, true),
                                [](const TEdit& e) { return !e.ParentShowHint(); }));
        p.push_back(Boolean("ParentShowHint", [](const TEdit& e) { return e.ParentShowHint(); },
                            [](TEdit& e, bool v) { e.SetParentShowHint(v); }, true));
        p.push_back(Reference<TPopupMenu>("PopupMenu", [](const TEdit& e) { return e.PopupMenu(); },
                                          [](TEdit& e, TPopupMenu* v) { e.SetPopupMenu(v); }));
        // TabOrder defaults to -1 and has no read range.
        p.push_back(Integer("TabOrder", [](const TEdit& e) { return e.TabOrder(); },
                            [](TEdit& e, std::int32_t v) { e.SetTabOrder(v); }, -1));
        p.push_back(Boolean("TabStop", [](const TEdit& e) { return e.TabStop(); },
                            [](TEdit& e, bool v) { e.SetTabStop(v); }, true));
        p.push_back(Boolean("Visible", [](const TEdit& e) { return e.Visible(); },
                            [](TEdit& e, bool v) { e.SetVisible(v); }, true));
        return p;
    }();
    return list;
}

} // namespace

// Only the name, size and charset are set; other font fields keep whatever the caller's font
// already has. Properties reads these defaults once, when its table is first built.
void TCustomSrcEdit::SetDefaultFont(TFont& font)
{
    font.SetName("Courier New");
    font.SetSize(10);
    font.SetCharset(DEFAULT_CHARSET);
}

// Writes name and value for each property whose test passes, in table order. Then it writes the
// key bindings as differences from referenceKeys, or from the default set when it is null. The
// closing list end is what ends the loop in ReadProperties.
void TCustomSrcEdit::WriteProperties(TWriter& writer, const TSrcEditKeyStrokes* referenceKeys) const
{
    for (const TProperty& property : Properties()) {
        if (!property.Stored(*this))
            continue;
        writer.WritePropName(property.Name);
        property.Write(*this, writer);
    }
    // The bool this returns is not used here; the list end follows either way.
    WriteKeystrokeDeltas(writer, referenceKeys);
    writer.WriteListEnd();
}

bool TCustomSrcEdit::ReadProperty(const std::string& name, TReader& reader)
{
    // Key-binding names are tried first, so they win over a table entry of the same name.
    if (ReadKeystrokeProperty(name, reader, *FKeystrokes))
        return true;
    // The table is searched in order, one entry at a time; the first exact, case-sensitive match
    // is used.
    const std::vector<TProperty>& properties = Properties();
    const auto found = std::find_if(properties.begin(), properties.end(),
                                    [&](const TProperty& property) { return property.Name == name; });
    // False means the name is unknown and its value is still in the stream; ReadProperties then
    // skips it.
    if (found == properties.end())
        return false;
    found->Read(*this, reader);
    return true;
}

void TCustomSrcEdit::ReadProperties(TReader& reader)
{
    // BeginLoading and Loaded bracket the whole read. Loaded runs once on both the normal and the
    // failing path, and the exception is then passed on unchanged.
    BeginLoading();
    try {
        while (!reader.EndOfList()) {
            const std::string name = reader.ReadStr();
            // An unknown name has its value skipped whole, so streams holding properties this
            // table lacks still read through to the list end.
            if (!ReadProperty(name, reader))
                reader.SkipValue();
        }
        // Consumes the list end that WriteProperties wrote after the key bindings.
        reader.ReadListEnd();
    } catch (...) {
        Loaded();
        throw;
    }
    Loaded();
}

bool TCustomSrcEdit::WriteKeystrokeDeltas(TWriter& writer, const TSrcEditKeyStrokes* reference) const
{
    // With a reference set, only bindings that differ from it are written.
    if (reference)
        return WriteKeystrokeProperties(writer, *FKeystrokes, *reference);
    // With no reference, a freshly built set reset to the defaults is the baseline, so an editor
    // with default bindings adds nothing for them.
    TSrcEditKeyStrokes defaults;
    defaults.ResetToDefaults();
    return WriteKeystrokeProperties(writer, *FKeystrokes, defaults);
}
