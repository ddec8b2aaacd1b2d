// The editor in a form stream: every published property with a value other than its default
// written through the platform's property writer and read back into a new editor on the same
// form, references to the form's components by name, nothing written for the defaults, and
// damaged streams refused cleanly.

#include "SrcEdit/Source/view/SrcEdit.h"
#include "SrcEdit/highlighters/TestHighlighter.h"

#include "SrcEdit/Source/search/SrcEditSearch.h"

#include "Platform/controls/AlignLayout.h"
#include "Platform/controls/Menus.h"
#include "Platform/files/PropertyStream.h"
#include "Platform/files/Streams.h"

#include "support/MutationFuzzer.h"

#include <QApplication>
#include <QImage>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// The names of the properties a stream holds, in order.
std::vector<std::string> PropertyNames(const std::string& bytes)
{
    // The names are read one by one up to the list end, each value skipped unread; a stream must
    // be well formed for this to finish.
    TStringStream stream(bytes);
    TReader reader(stream);
    std::vector<std::string> names;
    while (!reader.EndOfList()) {
        names.push_back(reader.ReadStr());
        reader.SkipValue();
    }
    return names;
}

// A form: the owner of the editors and of the components they name, and the window they sit in.
class FormStreamTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The components are owned by the form and named, because the stream refers to them by
        // these names.
        Syn = new TTestSyn(&Form);
        Syn->SetName("Syn");
        Search = new TSrcEditSearch(&Form);
        Search->SetName("Plain");
        Menu = new TPopupMenu(&Form);
        Menu->SetName("EditMenu");
        Images = new TPopupMenu(&Form);
        Images->SetName("Marks");
        Window.resize(500, 400);
    }

    // Each new editor is owned by the form and placed in the window; the form deletes it.
    TSrcEdit* NewEditor() { return new TSrcEdit(&Form, &Window); }

    static std::string Written(const TSrcEdit& edit)
    {
        TMemoryStream stream;
        TWriter writer(stream);
        edit.WriteProperties(writer);
        // View returns the bytes written so far; they are copied into the string.
        return std::string(stream.View());
    }

    static void Read(TSrcEdit& edit, const std::string& bytes)
    {
        TStringStream stream(bytes);
        TReader reader(stream);
        edit.ReadProperties(reader);
        // A read must consume the whole stream, list end included.
        EXPECT_EQ(stream.Position(), stream.Size());
    }

    // Members are destroyed in reverse order, so the form and the editors it owns go before the
    // window they sit in.
    QWidget Window;
    TComponent Form{nullptr};
    TTestSyn* Syn = nullptr;
    TSrcEditSearch* Search = nullptr;
    TPopupMenu* Menu = nullptr;
    TPopupMenu* Images = nullptr;
};

// Every published property of the editor, each set to a value other than its default.
void SetEveryProperty(TSrcEdit& e, TTestSyn& syn, TSrcEditSearch& search, TPopupMenu& menu, TPopupMenu& images)
{
    // Each setter leaves its default, so each property has a value to write.
    e.SetActiveLineColor(clYellow);
    e.BookMarkOptions().SetBookmarkImages(&images);
    e.BookMarkOptions().SetDrawBookmarksFirst(false);
    e.BookMarkOptions().SetEnableKeys(false);
    e.BookMarkOptions().SetGlyphsVisible(false);
    e.BookMarkOptions().SetLeftMargin(5);
    e.BookMarkOptions().SetXoffset(8);
    e.SetBorderStyle(TBorderStyle::bsNone);
    e.SetExtraLineSpacing(3);
    TSrcGutter& g = e.Gutter();
    g.SetAutoSize(true);
    g.SetBorderStyle(TSrcGutterBorderStyle::gbsRight);
    g.SetColor(clAqua);
    g.SetBorderColor(TColor(0x123456));
    g.SetCursor(crHandPoint);
    g.SetDigitCount(2);
    TFont gutterFont;
    gutterFont.Assign(g.Font());
    gutterFont.SetName("DejaVu Sans");
    gutterFont.SetHeight(-15);
    gutterFont.SetStyle({fsItalic});
    gutterFont.SetColor(clMaroon);
    gutterFont.SetCharset(0);
    gutterFont.SetPitch(TFontPitch::fpVariable);
    g.SetFont(gutterFont);
    g.SetLeadingZeros(true);
    g.SetLeftOffset(5);
    g.SetRightOffset(7);
    g.SetShowLineNumbers(true);
    g.SetUseFontStyle(false);
    g.SetVisible(false);
    g.SetWidth(24);
    g.SetLineNumberStart(0);
    g.SetGradient(true);
    g.SetGradientStartColor(clRed);
    g.SetGradientEndColor(clLime);
    g.SetGradientSteps(12);
    e.SetHideSelection(true);
    e.SetHighlighter(&syn);
    e.SetInsertCaret(TSrcEditCaretType::ctHalfBlock);
    e.SetInsertMode(false);
    // The text holds a tab, a trailing blank, an empty line and a two-byte character, all of which
    // must come back as they were.
    e.SetAllText("one\r\n\ttwo \xC3\xBC\r\n\r\nlast");
    e.SetMaxScrollWidth(333);
    e.SetMaxUndo(77);
    e.SetOptions({eoAltSetsColumnMode, eoTabIndent, eoTrimTrailingSpaces, eoScrollPastEof});
    e.SetOverwriteCaret(TSrcEditCaretType::ctHorizontalLine);
    e.SetReadOnly(true);
    e.SetRightEdge(100);
    e.SetRightEdgeColor(TColor(0x00ABCDEF));
    e.SetScrollHintColor(clWhite);
    e.SetScrollHintFormat(TScrollHintFormat::shfTopToBottom);
    e.SetScrollBars(TScrollStyle::ssVertical);
    e.SetSearchEngine(&search);
    e.SelectedColor().SetBackground(clNavy);
    e.SelectedColor().SetForeground(clFuchsia);
    e.SetSelectionMode(TSrcSelectionMode::smColumn);
    e.SetTabWidth(4);
    e.SetWantReturns(false);
    e.SetWantTabs(true);
    e.SetWordWrap(true);
    QImage glyph(3, 2, QImage::Format_ARGB32);
    glyph.fill(qRgb(1, 2, 3));
    // One pixel is half transparent, so the round trip must keep the alpha channel; the test reads
    // it back.
    glyph.setPixel(2, 1, qRgba(200, 100, 50, 128));
    e.WordWrapGlyph().SetGlyph(glyph);
    e.WordWrapGlyph().SetMaskColor(clBlue);
    e.WordWrapGlyph().SetVisible(false);
    SetAlign(e, TAlign::alTop);
    SetAnchors(e, {akLeft, akRight, akBottom});
    e.SetConstraints({10, 20, 400, 300});
    e.SetColor(clInfoBk);
    e.SetCtl3D(false);
    e.SetCursor(crArrow);
    e.SetEnabled(false);
    TFont font;
    font.Assign(e.Font());
    font.SetName("DejaVu Sans Mono");
    font.SetHeight(-17);
    font.SetStyle({fsBold, fsUnderline});
    font.SetColor(clGreen);
    font.SetCharset(0);
    font.SetPitch(TFontPitch::fpFixed);
    e.SetFont(font);
    e.SetShowHint(false);
    e.SetPopupMenu(&menu);
    e.SetTabOrder(0);
    e.SetTabStop(false);
    e.SetVisible(false);
    // Moving F1 to Ctrl+F1 changes the key table both ways, giving RemovedKeystrokes and
    // AddedKeystrokes.
    e.Keystrokes().Delete(e.Keystrokes().FindSingleKey(VK_F1, {}));
    e.Keystrokes().AddBinding(ecContextHelp, VK_F1, {ssCtrl});
}

} // namespace

TEST_F(FormStreamTest, EveryPublishedPropertyGoesThroughTheStreamAndComesBack)
{
    TSrcEdit* first = NewEditor();
    // Without a sibling, a TabOrder of 0 would not show whether the place in the tab chain is
    // written.
    new TSrcEdit(&Form, &Window);  // a sibling, so that the first one's place in the tab chain shows
    SetEveryProperty(*first, *Syn, *Search, *Menu, *Images);
    const std::string bytes = Written(*first);

    const std::vector<std::string> names = PropertyNames(bytes);
    // ParentCtl3D, ParentShowHint and Gutter.ZeroStart are not set above, yet they are expected in
    // the stream too.
    const char* const published[] = {
        "ActiveLineColor", "BookMarkOptions.BookmarkImages", "BookMarkOptions.DrawBookmarksFirst",
        "BookMarkOptions.EnableKeys", "BookMarkOptions.GlyphsVisible", "BookMarkOptions.LeftMargin",
        "BookMarkOptions.Xoffset", "BorderStyle", "ExtraLineSpacing", "Gutter.AutoSize", "Gutter.BorderStyle",
        "Gutter.Color", "Gutter.BorderColor", "Gutter.Cursor", "Gutter.DigitCount", "Gutter.Font.Charset",
        "Gutter.Font.Color", "Gutter.Font.Height", "Gutter.Font.Name", "Gutter.Font.Pitch", "Gutter.Font.Style",
        "Gutter.LeadingZeros", "Gutter.LeftOffset", "Gutter.RightOffset", "Gutter.ShowLineNumbers",
        "Gutter.UseFontStyle", "Gutter.Visible", "Gutter.Width", "Gutter.LineNumberStart", "Gutter.ZeroStart",
        "Gutter.Gradient", "Gutter.GradientStartColor", "Gutter.GradientEndColor", "Gutter.GradientSteps",
        "HideSelection", "Highlighter", "InsertCaret", "InsertMode", "Lines.Strings", "MaxScrollWidth", "MaxUndo",
        "Options", "OverwriteCaret", "ReadOnly", "RightEdge", "RightEdgeColor", "ScrollHintColor",
        "ScrollHintFormat", "ScrollBars", "SearchEngine", "SelectedColor.Background", "SelectedColor.Foreground",
        "SelectionMode", "TabWidth", "WantReturns", "WantTabs", "WordWrap", "WordWrapGlyph.Glyph",
        "WordWrapGlyph.MaskColor", "WordWrapGlyph.Visible", "Align", "Anchors", "Constraints.MaxHeight",
        "Constraints.MaxWidth", "Constraints.MinHeight", "Constraints.MinWidth", "Color", "Ctl3D", "ParentCtl3D",
        "Cursor", "Enabled", "Font.Charset", "Font.Color", "Font.Height", "Font.Name", "Font.Pitch", "Font.Style",
        "ShowHint", "ParentShowHint", "PopupMenu", "TabOrder", "TabStop", "Visible", "RemovedKeystrokes",
        "AddedKeystrokes"};
    for (const char* name : published)
        EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name << " is not written";
    // Equal counts together with every name found mean nothing else was written.
    EXPECT_EQ(names.size(), std::size(published));

    TSrcEdit* second = NewEditor();
    Read(*second, bytes);
    // Writing the second editor again must give the same bytes, so every value was taken in.
    EXPECT_EQ(Written(*second), bytes) << "every value read back as it was written";
    // Reading must leave the loading state once it is done.
    EXPECT_FALSE(second->ComponentState().Contains(csLoading));
    EXPECT_EQ(second->Highlighter(), Syn);
    EXPECT_EQ(second->SearchEngine(), Search);
    EXPECT_EQ(second->PopupMenu(), Menu);
    EXPECT_EQ(second->BookMarkOptions().BookmarkImages(), Images);
    EXPECT_EQ(second->GetAllText(), "one\r\n\ttwo \xC3\xBC\r\n\r\nlast");
    EXPECT_EQ(second->TabOrder(), 0);
    EXPECT_EQ(second->LookupKeyCommand(VK_F1, {ssCtrl}), ecContextHelp);
    EXPECT_EQ(second->WordWrapGlyph().Glyph().pixel(2, 1), qRgba(200, 100, 50, 128));
}

// With the parent flags set and ShowHint equal to what ParentShowHint gives, only the flags and
// TabOrder are expected.
TEST_F(FormStreamTest, AControlThatFollowsItsParentKeepsNoColourFontHintOrLookOfItsOwn)
{
    TSrcEdit* first = NewEditor();
    first->SetParentColor(true);
    first->SetParentFont(true);
    first->SetShowHint(false);
    first->SetParentShowHint(true);
    const std::string bytes = Written(*first);
    EXPECT_EQ(PropertyNames(bytes), (std::vector<std::string>{"ParentColor", "ParentFont", "TabOrder"}));

    TSrcEdit* second = NewEditor();
    Read(*second, bytes);
    EXPECT_TRUE(second->ParentColor());
    EXPECT_TRUE(second->ParentFont());
    EXPECT_EQ(Written(*second), bytes);
}

TEST_F(FormStreamTest, DefaultsWriteNothingButThePlaceInTheTabChain)
{
    TSrcEdit* edit = NewEditor();
    EXPECT_EQ(PropertyNames(Written(*edit)), std::vector<std::string>{"TabOrder"});
    // An editor with no owner or parent has no tab chain, so not even TabOrder is written.
    TSrcEdit alone;
    alone.show();
    EXPECT_TRUE(PropertyNames(Written(alone)).empty()) << "a window of its own has no tab order";
}

// A name the form does not hold, or one of a component of another kind, leaves the reference as
// it is; other properties the editor does not publish are passed over.
TEST_F(FormStreamTest, ReferencesAreLookedUpOnTheFormAndUnknownPropertiesPassedOver)
{
    TMemoryStream stream;
    TWriter writer(stream);
    // "EditMenu" names a popup menu, not a highlighter, so this reference is ignored.
    writer.WritePropName("Highlighter");
    writer.WriteIdent("EditMenu");
    writer.WritePropName("SearchEngine");
    writer.WriteIdent("NoSuchEngine");
    writer.WritePropName("PopupMenu");
    writer.WriteIdent("EditMenu");
    // "Colour" is not a published property; its value is skipped, and TabWidth after it must still
    // be read.
    writer.WritePropName("Colour");
    writer.WriteInteger(5);
    writer.WritePropName("TabWidth");
    writer.WriteInteger(3);
    writer.WriteListEnd();
    TSrcEdit* edit = NewEditor();
    // The search engine is set first so the test can tell that an unknown name leaves it
    // unchanged.
    edit->SetSearchEngine(Search);
    Read(*edit, std::string(stream.View()));
    EXPECT_EQ(edit->Highlighter(), nullptr);
    EXPECT_EQ(edit->SearchEngine(), Search);
    EXPECT_EQ(edit->PopupMenu(), Menu);
    EXPECT_EQ(edit->TabWidth(), 3);

    // Menu is cleared too, so the fixture keeps no pointer to the destroyed menu.
    delete Menu;
    Menu = nullptr;
    EXPECT_EQ(edit->PopupMenu(), nullptr) << "the editor forgets a menu that is destroyed";
}

// A stream comes from outside: besides values of another type, sizes that would overflow the
// editor's arithmetic and fonts too large to draw are refused, and the editor is left loaded.
TEST_F(FormStreamTest, AValueOfAnotherTypeOrOutOfRangeIsRefused)
{
    // Each case writes one property with a value of the wrong type or out of range.
    const struct {
        const char* Name;
        void (*Value)(TWriter&);
    } cases[] = {
        {"TabWidth", [](TWriter& w) { w.WriteString("4"); }},
        {"Options", [](TWriter& w) { w.WriteSet({"eoNoSuchOption"}); }},
        {"ScrollBars", [](TWriter& w) { w.WriteIdent("ssDiagonal"); }},
        {"RightEdgeColor", [](TWriter& w) { w.WriteIdent("clNoSuchColour"); }},
        {"Lines.Strings", [](TWriter& w) { w.WriteString("one line"); }},
        {"WordWrapGlyph.Glyph", [](TWriter& w) { w.WriteString(std::string(8, '\x7F')); }},
        {"ExtraLineSpacing", [](TWriter& w) { w.WriteInteger(2147483647); }},
        {"Gutter.Width", [](TWriter& w) { w.WriteInteger(40000); }},
        {"RightEdge", [](TWriter& w) { w.WriteInteger(2000000000); }},
        {"Font.Height", [](TWriter& w) { w.WriteInteger(-100000); }},
        {"Constraints.MaxWidth", [](TWriter& w) { w.WriteInteger(-1); }},
        {"Gutter.LineNumberStart", [](TWriter& w) { w.WriteInteger(2147483647); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TMemoryStream stream;
        TWriter writer(stream);
        writer.WritePropName(c.Name);
        c.Value(writer);
        writer.WriteListEnd();
        TSrcEdit* edit = NewEditor();
        // The writer left the position at the end; the reader starts from the beginning.
        stream.SetPosition(0);
        TReader reader(stream);
        EXPECT_THROW(edit->ReadProperties(reader), EReadError);
        EXPECT_FALSE(edit->ComponentState().Contains(csLoading));
        // Only TabOrder is written, as for a new editor, so the refused value was not taken.
        EXPECT_EQ(PropertyNames(Written(*edit)), std::vector<std::string>{"TabOrder"}) << "nothing taken";
    }
}

TEST_F(FormStreamTest, DamagedStreamsEndInTheReadersErrors)
{
    TSrcEdit* first = NewEditor();
    SetEveryProperty(*first, *Syn, *Search, *Menu, *Images);
    fuzz::TFuzzOptions options;
    options.Cases = 1500;
    // The dictionary words give the mutator property names to splice into the stream.
    options.Dictionary = {"Lines.Strings", "Gutter.Width", "Font.Height", "WordWrapGlyph.Glyph", "Options",
                          "RemovedKeystrokes", "AddedKeystrokes", "Highlighter"};
    // The full stream is the seed, mutated into new inputs, each read into a fresh editor on the
    // form.
    fuzz::FuzzReader("editor form stream", {Written(*first)},
                     [&](const std::string& bytes) {
                         TSrcEdit edit(&Form, &Window);
                         TStringStream stream(bytes);
                         TReader reader(stream);
                         try {
                             edit.ReadProperties(reader);
                         } catch (const EStreamError&) {
                         }
                     },
                     options);
}
