// Code completion, tag closing and parameter hints of the documents' editors.

#include "code/zuCodeInsight.h"

#include "code/zuCodeContext.h"
#include "common/zuFunctions.h"
#include "settings/zuSettings.h"

#include "SrcEdit/Source/highlighters/SrcEditHighlighterCss.h"
#include "SrcEdit/Source/highlighters/SrcEditHighlighterHtml.h"
#include "SrcEdit/Source/highlighters/SrcEditHighlighterMulti.h"
#include "SrcEdit/Source/highlighters/SrcEditHighlighterPhp.h"
#include "SrcEdit/Source/highlighters/SrcEditHighlighterXml.h"
#include "SrcEdit/Source/view/SrcEdit.h"

#include "Platform/text/TextChars.h"
#include "Platform/text/TextUtils.h"

#include <QColorDialog>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cstring>

namespace {

// The non-breaking space, as the text is UTF-8.
constexpr std::string_view NonBreakingSpace = "\xC2\xA0";
// The image command that begins every PHP list line ("\image{0} ").
constexpr size_t ImagePrefixLength = 10;

// Reads a boolean setting from the loaded settings file; with no settings file loaded, the key's
// own default is used.
bool Setting(const TBoolKey& key)
{
    return SettingsFile ? key.Read(*SettingsFile) : key.Default;
}

// The highlighter whose text holds the caret: for a multi-language highlighter the one of the
// scheme in effect at the character before the caret.
TSrcCustomHighlighter* HighlighterAtCaret(const TCustomSrcEdit& editor)
{
    // A highlighter that is not a multi-language one is already the answer; only a multi-language
    // one needs the scan below.
    TSrcCustomHighlighter* highlighter = editor.Highlighter();
    auto* multi = dynamic_cast<TSrcMultiSyn*>(highlighter);
    if (!multi)
        return highlighter;
    const TSrcEditStringList& lines = editor.Lines();
    const TBufferCoord caret = editor.GetCaretCoord();
    // The caret's line number is 1-based and the line list is 0-based.
    const int line = caret.LineNumber - 1;
    if (line < 0 || line >= lines.Count())
        return multi->DefaultHighlighter();
    // why: the token walk brings the scheme up to date also at the end of a line, where there
    // is no token at the caret itself
    editor.ScanRangesTo(line - 1);
    // The first line starts from an empty range. Every other line starts from the range stored at
    // the end of the line before it, which the scan above has just brought up to date.
    if (line == 0)
        multi->ClearRange();
    else
        multi->RestoreRange(static_cast<TSrcRange>(lines.LineRange(line - 1)));
    // why: a long line is highlighted in its head only; scanning it whole would cost its length
    // at every key.
    std::string_view text = lines.LineView(line);
    if (text.size() > HighlightedLineLimit)
        text = text.substr(0, TextChars::CharStart(text, HighlightedLineLimit));
    multi->StartLine(text, line);
    // CharIndex is 1-based, so the character before the caret sits at 0-based index CharIndex - 2.
    // A caret at CharIndex 5 follows four characters, the last at index 3.
    const int before = caret.CharIndex - 2;
    // Skips every token that ends at or before that index. A token starting at 0 with length 3
    // ends at 3, so with `before` at 3 it is skipped. The walk stops on the token holding the
    // character before the caret, or at the line end.
    while (!multi->AtLineEnd() && multi->TokenStart() + static_cast<int>(multi->TokenText().size()) <= before)
        multi->AdvanceToken();
    const int scheme = multi->CurrentScheme();
    // A scheme index below zero or past the list, as when no scheme is in effect, falls back to
    // the default highlighter.
    if (scheme >= 0 && scheme < multi->Schemes().Count())
        return multi->Schemes().SchemeAt(scheme)->Highlighter();
    return multi->DefaultHighlighter();
}

// A 16 by 16 icon: a rounded square in `colour` with a short white text.
QImage Icon(QRgb colour, const char* text)
{
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(colour));
    painter.drawRoundedRect(QRectF(0.5, 0.5, 15, 15), 3, 3);
    QFont font("DejaVu Sans");
    // Two-character labels such as "<>", "[]" and "$" need the smaller 8-pixel font to fit in 16
    // pixels; a single letter gets 11 pixels.
    font.setPixelSize(std::strlen(text) > 1 ? 8 : 11);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, QString::fromLatin1(text));
    return image;
}

// Copies `text`, turning each space in the range [from, to) into a non-breaking space and keeping
// the rest unchanged. `from` and `to` must not pass the text's end, or substr throws.
std::string ReplaceBlanks(std::string_view text, size_t from, size_t to)
{
    std::string out(text.substr(0, from));
    for (size_t i = from; i < to; ++i) {
        if (text[i] == ' ')
            out += NonBreakingSpace;
        else
            out += text[i];
    }
    out += text.substr(to);
    return out;
}

// why: CSS names and HTML attribute names and values hold dashes ("font-weight", "http-equiv",
// "no-repeat"), which are word breaks: a dash typed into the open list would accept its entry and
// put another name in place of the one being typed, so the input runs back over dashes and a dash
// goes on filtering.
void TakeDashedInput(TSrcCompletionProposal& proposal, const TCustomSrcEdit& editor, std::string& input)
{
    // `start` is the caret's 0-based column, clamped to the line so that a caret past the line's
    // end stays inside it.
    const std::string line = editor.GetCaretLineText();
    size_t start = std::min(static_cast<size_t>(std::max(editor.CaretChar() - 1, 0)), line.size());
    const size_t end = start;
    // Walks back over identifier characters and dashes. With "font-we" and the caret after it, the
    // walk goes from column 7 back to 0.
    while (start > 0 && (TextChars::IsIdentChar(static_cast<unsigned char>(line[start - 1])) || line[start - 1] == '-'))
        --start;
    // The input is widened only when the dashed run is longer than what the proposal already took.
    // In the example, "we" (2 characters) becomes "font-we" (7).
    if (end - start > input.size())
        input = line.substr(start, end - start);
    proposal.Form().EndOfTokenChars.reset('-');
}

// The item list and the insert list are set together so that item i always inserts text i.
void SetLists(TSrcCompletionProposal& proposal, const TStrings& items, const TStrings& inserts)
{
    proposal.SetItemList(items);
    proposal.SetInsertList(inserts);
}

} // namespace

// Strips the image command; an item no longer than that prefix gives an empty line.
std::string ParameterHintLine(std::string_view item)
{
    const std::string_view rest = item.size() > ImagePrefixLength ? item.substr(ImagePrefixLength) : std::string_view();
    const size_t open = rest.find('(');
    // A name with no parameter list, such as a constant, is shown as it stands.
    if (open == std::string_view::npos)
        return std::string(rest);
    const size_t close = rest.find(')', open);
    // Without a closing parenthesis, every space from "(" to the end is made non-breaking. In
    // "f(a, b) x", the spaces between the parentheses are changed and the one before "x" is not.
    return ReplaceBlanks(rest, open, close == std::string_view::npos ? rest.size() : close);
}

TCodeInsight::TCodeInsight(TComponent* AOwner) : TComponent(AOwner)
{
    SetName("CodeInsight");
    // The image list must exist before CreateImages fills it and before the proposals are given
    // it.
    ImageList = new TImageList(this, 16, 16);
    ImageList->SetName("ImageList");
    CreateImages();

    // Size, delay and fonts that both pop-ups share. LoadCompletionData may later overwrite the
    // 500 ms delay.
    auto configure = [](TSrcCompletionProposal& proposal) {
        proposal.SetWidth(300);
        proposal.SetTimerInterval(500);
        proposal.Font().SetName("Tahoma");
        proposal.Font().SetHeight(-13);
        proposal.TitleFont().SetName("MS Sans Serif");
        proposal.TitleFont().SetHeight(-11);
        proposal.TitleFont().SetStyle({fsBold});
    };

    CompletionProposal = new TSrcCompletionProposal(this);
    CompletionProposal->SetName("CompletionProposal");
    CompletionProposal->SetDefaultType(SrcCompletionType::ctCode);
    CompletionProposal->SetOptions({scoLimitToMatchedText, scoUseInsertList, scoUsePrettyText, scoUseBuiltInTimer,
                                    scoEndCharCompletion, scoConsiderWordBreakChars, scoCompleteWithTab,
                                    scoCompleteWithEnter});
    CompletionProposal->SetEndOfTokenChr(" (>!%/=;");
    // "<" and "&" open the list by themselves; CompletionProposalExecute then finds them in the
    // current input and offers tags or entities.
    CompletionProposal->SetTriggerChars("<&");
    CompletionProposal->ShortCut = 16416; // Ctrl+Space
    // Each added column's BiggestWord fixes that column's width from the longest word it is sized
    // for.
    CompletionProposal->Columns().Add().BiggestWord = "superglobal ";
    CompletionProposal->Columns().Add().BiggestWord = "CONSTRUCTOR";
    CompletionProposal->SetImages(ImageList);
    configure(*CompletionProposal);
    // The proposal's events are forwarded to this object's handlers, which read the attached
    // editor.
    CompletionProposal->OnExecute = [this](SrcCompletionType kind, TObject* sender, std::string& input, int& x, int& y,
                                           bool& canExecute) {
        CompletionProposalExecute(kind, sender, input, x, y, canExecute);
    };
    CompletionProposal->OnCodeCompletion = [this](TObject* sender, std::string& value, TShiftState shift, int index,
                                                  char32_t endToken) {
        CompletionProposalCodeCompletion(sender, value, shift, index, endToken);
    };
    CompletionProposal->OnAfterCodeCompletion = [this](TObject* sender, const std::string& value, TShiftState shift,
                                                       int index, char32_t endToken) {
        CompletionProposalAfterCodeCompletion(sender, value, shift, index, endToken);
    };

    ParameterProposal = new TSrcCompletionProposal(this);
    ParameterProposal->SetName("ParameterProposal");
    ParameterProposal->SetDefaultType(SrcCompletionType::ctParams);
    // Unlike the completion list, parameter hints match case-sensitively and use no insert list.
    ParameterProposal->SetOptions({scoCaseSensitive, scoLimitToMatchedText, scoUseBuiltInTimer, scoEndCharCompletion,
                                   scoConsiderWordBreakChars, scoCompleteWithTab, scoCompleteWithEnter});
    // One visible line: the hint shows one entry, the function's signature, plus an optional
    // description line.
    ParameterProposal->SetNbLinesInWindow(1);
    ParameterProposal->SetEndOfTokenChr("()[].");
    // Typing "(" after a function name opens the hint.
    ParameterProposal->SetTriggerChars("(");
    ParameterProposal->ShortCut = 24608; // Ctrl+Shift+Space
    configure(*ParameterProposal);
    ParameterProposal->OnExecute = [this](SrcCompletionType kind, TObject* sender, std::string& input, int& x, int& y,
                                          bool& canExecute) {
        ParameterProposalExecute(kind, sender, input, x, y, canExecute);
    };
    ParameterProposal->OnMeasureItem = [this](TObject* sender, int index, TCanvas& canvas, int& width) {
        ParameterProposalMeasureItem(sender, index, canvas, width);
    };
}

TCodeInsight::~TCodeInsight()
{
    // The editor's own handlers go back before the proposals forget it, while it is still hooked.
    ReleaseEditor();
    CompletionProposal->SetEditor(nullptr);
    ParameterProposal->SetEditor(nullptr);
}

void TCodeInsight::CreateImages()
{
    // 0 function, 1 variable, 2 tag, 3 CSS property, 4 attribute value, 5 attribute name,
    // 6 (none), 7 CSS value to fill in, 8 CSS value.
    const std::pair<QRgb, const char*> icons[] = {
        {qRgb(128, 0, 160), "f"}, {qRgb(0, 128, 128), "$"}, {qRgb(0, 64, 192), "<>"},
        {qRgb(0, 128, 0), "p"},   {qRgb(208, 112, 0), "v"}, {qRgb(150, 75, 0), "a"},
        {qRgb(128, 128, 128), "&"}, {qRgb(192, 0, 128), "[]"}, {qRgb(64, 160, 64), "v"},
    };
    // The images are added in array order, so the array position is the image index that list
    // lines refer to.
    for (const auto& [colour, text] : icons)
        ImageList->Add(Icon(colour, text));
}

TCompletionData& TCodeInsight::Data()
{
    // The data is loaded on first use. FData is set only after all three loads have returned, so a
    // load that throws leaves it empty and the next call tries again.
    if (!FData) {
        auto data = std::make_unique<TCompletionData>();
        data->LoadPHPCompletion(FDataFolder);
        data->LoadCSSCompletion(FDataFolder);
        data->LoadHTMLCompletion(FDataFolder);
        FData = std::move(data);
    }
    return *FData;
}

void TCodeInsight::LoadCompletionData(const std::string& dataFolder)
{
    FDataFolder = dataFolder;
    // Dropping the data makes the next Data() call read the new folder.
    FData.reset();
    if (SettingsFile) {
        // The delay is kept between 100 and 1500 ms: a stored 50 becomes 100, and 3000 becomes
        // 1500. Without a settings file, the 500 ms from the constructor stays.
        const int delay = std::clamp(Settings::CodeInsight::Delay.Read(*SettingsFile), 100, 1500);
        CompletionProposal->SetTimerInterval(delay);
        ParameterProposal->SetTimerInterval(delay);
    }
}

// ---- the attached editor

void TCodeInsight::AttachEditor(TCustomSrcEdit* editor)
{
    // Attaching the editor that is already attached changes nothing.
    if (editor == FAttached)
        return;
    ReleaseEditor();
    if (editor) {
        FAttached = editor;
        FAttachedComponent = editor;
        // Asks to be told when the editor is destroyed; Notification then forgets it.
        FreeNotification(editor);
        // The editor's own handlers are saved before they are replaced, to be called first and
        // restored later.
        FOldKeyUp = editor->OnKeyUp;
        FOldKeyPress = editor->OnKeyPress;
        FOldMouseUp = editor->OnMouseUp;
        // The editor's handler runs first. Since `key` is passed by reference, ours sees whatever
        // that handler changed, such as a key set to 0.
        editor->OnKeyUp = [this](TObject* sender, WORD& key, TShiftState shift) {
            if (FOldKeyUp)
                FOldKeyUp(sender, key, shift);
            EditorKeyUp(key, shift);
        };
        editor->OnKeyPress = [this](TObject* sender, char32_t& key) {
            if (FOldKeyPress)
                FOldKeyPress(sender, key);
            EditorKeyPress(key);
        };
        editor->OnMouseUp = [this](TObject* sender, TMouseButton button, TShiftState shift, int x, int y) {
            if (FOldMouseUp)
                FOldMouseUp(sender, button, shift, x, y);
            EditorMouseUp();
        };
    }
    // A null editor detaches both pop-ups.
    CompletionProposal->SetEditor(editor);
    ParameterProposal->SetEditor(editor);
}

void TCodeInsight::ReleaseEditor()
{
    if (!FAttached)
        return;
    // The saved handlers are moved back, leaving this object's copies empty.
    FAttached->OnKeyUp = std::move(FOldKeyUp);
    FAttached->OnKeyPress = std::move(FOldKeyPress);
    FAttached->OnMouseUp = std::move(FOldMouseUp);
    RemoveFreeNotification(FAttached);
    FAttached = nullptr;
    FAttachedComponent = nullptr;
    // The recorded end tags are positions in the released editor's text and mean nothing
    // elsewhere.
    FEndTags.clear();
}

void TCodeInsight::Notification(TComponent* component, TOperation operation)
{
    TComponent::Notification(component, operation);
    // why: the editor is being destroyed; its handlers go with it and nothing of it is touched
    if (operation == TOperation::opRemove && component && component == FAttachedComponent) {
        // The saved handlers are dropped rather than given back, since their editor is going away.
        FAttached = nullptr;
        FAttachedComponent = nullptr;
        FOldKeyUp = nullptr;
        FOldKeyPress = nullptr;
        FOldMouseUp = nullptr;
        FEndTags.clear();
    }
}

TCodeInsight::TLanguage TCodeInsight::CurrentLanguage() const
{
    if (!FAttached)
        return lnNone;
    const TSrcCustomHighlighter* highlighter = HighlighterAtCaret(*FAttached);
    // The tests run in this order, so PHP is reported before HTML, CSS or XML.
    if (dynamic_cast<const TSrcPHPSyn*>(highlighter))
        return lnPHP;
    if (dynamic_cast<const TSrcHTMLSyn*>(highlighter))
        return lnHTML;
    if (dynamic_cast<const TSrcCssSyn*>(highlighter))
        return lnCSS;
    if (dynamic_cast<const TSrcXMLSyn*>(highlighter))
        return lnXML;
    return lnNone;
}

// ---- tag closing and timers

void TCodeInsight::EditorKeyPress(char32_t& key)
{
    // Only a typed ">" can close a tag or step over an inserted end tag.
    if (key != '>' || !FAttached)
        return;
    // TypeInsertedEndTag has already written the ">", so the key itself is swallowed.
    if (TypeInsertedEndTag())
        key = 0;
    else
        CloseTag(key);
}

// why: an end tag typed in full before the one tag closing put in would double it
// ("<p>x</p></p>"), a text the user never meant; typing it steps over the inserted one.
bool TCodeInsight::TypeInsertedEndTag()
{
    TCustomSrcEdit& editor = *FAttached;
    const TBufferCoord caret = editor.GetCaretCoord();
    const std::string line = editor.GetCaretLineText();
    const int length = static_cast<int>(line.size());
    // Drops every recorded end tag that is on another line or no longer sits at its recorded
    // distance from the line's end. With "<p>x</p>" (length 8) and FromEnd 4, the tag must start
    // at column 4 and read "</p>".
    std::erase_if(FEndTags, [&](const TInsertedEndTag& tag) {
        const int at = length - tag.FromEnd;
        return tag.Line != caret.LineNumber || at < 0 || at > length ||
               line.compare(static_cast<size_t>(at), tag.Text.size(), tag.Text) != 0;
    });
    // With a selection, the typed ">" replaces the selection as usual.
    if (editor.HasSelection())
        return false;
    // Looks for a recorded end tag that starts exactly at the caret's 0-based column.
    const auto tag = std::find_if(FEndTags.begin(), FEndTags.end(), [&](const TInsertedEndTag& t) {
        return length - t.FromEnd == caret.CharIndex - 1;
    });
    if (tag == FEndTags.end())
        return false;
    // What the caret follows must be the same tag without its ">" ("</p").
    const std::string_view typed(tag->Text.data(), tag->Text.size() - 1);
    const size_t at = static_cast<size_t>(caret.CharIndex - 1);
    // The comparison ignores case, so "</P" before the caret also matches an inserted "</p>".
    if (at < typed.size() || !SameText(std::string_view(line).substr(at - typed.size(), typed.size()), typed))
        return false;
    // Selects the inserted end tag and replaces it with ">". In "<p>x</p</p>", the caret at
    // CharIndex 8 follows "</p". The selection covers CharIndex 8 to 12, and the line becomes
    // "<p>x</p>".
    const TBufferCoord end = MakeBufferCoord(caret.CharIndex + static_cast<int>(tag->Text.size()), caret.LineNumber);
    FEndTags.erase(tag);
    editor.SetSelectionStart(caret);
    editor.SetSelectionEnd(end);
    editor.SetSelectedText(">");
    return true;
}

void TCodeInsight::CloseTag(char32_t& key)
{
    const TLanguage language = CurrentLanguage();
    if (language != lnHTML && language != lnXML)
        return;
    TCustomSrcEdit& editor = *FAttached;
    const TBufferCoord caret = editor.GetCaretCoord();
    // At the first column there is no tag name before the caret.
    if (caret.CharIndex <= 1)
        return;
    const std::string line = editor.GetCaretLineText();
    const size_t before = static_cast<size_t>(caret.CharIndex - 2);
    // A "!", "%", "/" or "?" right before the caret means a declaration, an instruction or a tag
    // closed by "/", which gets no end tag.
    if (before < line.size() && std::strchr("!%/?", line[before]))
        return;
    // Yields the tag name only when the caret is inside an opening tag.
    const std::optional<std::string> tag = OpenTagAt(editor.Lines(), caret);
    if (!tag)
        return;
    const TXmlElement* known = Data().FindTag(*tag);
    std::string inserted;
    // Unknown tags and those whose data says endtag="yes" get a full end tag. Known tags without
    // an end tag get " />" only with SelfClosingTags. Otherwise the typed ">" goes in untouched.
    if (!known || known->Attribute("endtag") == "yes")
        inserted = "></" + *tag + ">";
    else if (SelfClosingTags)
        inserted = " />";
    else
        return;
    // The inserted text already holds the ">", so the key is swallowed.
    key = 0;
    // With a selection, the insertion replaces it, so the tag's position starts at the selection's
    // start.
    const TBufferCoord at = editor.HasSelection() ? editor.GetSelectionStart() : caret;
    editor.SetSelectedText(inserted);
    if (inserted.front() == '>') {
        // Puts the caret between the ">" and the end tag.
        editor.SetCaretCoord(MakeBufferCoord(at.CharIndex + 1, at.LineNumber));
        const int endTagAt = at.CharIndex; // 0-based, right after the ">"
        // Records the end tag's distance from the line's end. Typing "<p" and then ">" with the
        // caret at CharIndex 3 gives "<p></p>" (length 7). The end tag starts at 3, so FromEnd is
        // 4 and Text is "</p>".
        FEndTags.push_back({at.LineNumber, static_cast<int>(editor.GetCaretLineText().size()) - endTagAt,
                            inserted.substr(1)});
    }
}

void TCodeInsight::EditorKeyUp(WORD& key, TShiftState)
{
    if (!FAttached)
        return;
    const TBufferCoord caret = FAttached->GetCaretCoord();
    // After Tab, Enter or Space that did not just complete something, the list is armed again
    // inside an HTML tag (for attributes) or a CSS value.
    if (key == VK_TAB || key == VK_RETURN || key == VK_SPACE) {
        if (!LastCompletionRan) {
            const TLanguage language = CurrentLanguage();
            if ((language == lnHTML && OpenTagAt(FAttached->Lines(), caret)) ||
                (language == lnCSS && InsideCSSValue(FAttached->Lines(), caret)))
                CompletionProposal->ArmTimerFor(FAttached);
        }
        // The flag covers only the key right after a completion, so it is cleared here.
        LastCompletionRan = false;
    } else if (key == VK_LEFT || key == VK_RIGHT || key == VK_UP || key == VK_DOWN) {
        // Arrow keys may move the caret into a PHP call, so the parameter hint timer is armed.
        if (CurrentLanguage() == lnPHP)
            ParameterProposal->ArmTimerFor(FAttached);
    }
}

void TCodeInsight::EditorMouseUp()
{
    // A click may also put the caret into a PHP call.
    if (FAttached && CurrentLanguage() == lnPHP)
        ParameterProposal->ArmTimerFor(FAttached);
}

// ---- the completion list

void TCodeInsight::CompletionProposalExecute(SrcCompletionType, TObject*, std::string& currentInput, int&, int&,
                                             bool& canExecute)
{
    const TLanguage language = CurrentLanguage();
    bool run = false;
    // XML and unknown languages are never completed here.
    switch (language) {
    case lnCSS:
        run = Setting(Settings::CodeInsight::CSSCompletion);
        break;
    case lnHTML:
        run = Setting(Settings::CodeInsight::HTMLCompletion);
        break;
    case lnPHP:
        run = Setting(Settings::CodeInsight::CodeCompletion);
        break;
    default:
        break;
    }
    // The flag is recorded before the editor check, so EditorKeyUp sees it even when nothing is
    // shown.
    LastCompletionRan = run;
    // Nothing is shown unless one of the branches below fills the lists.
    canExecute = false;
    if (!run || !FAttached)
        return;
    TSrcCompletionProposal& proposal = *CompletionProposal;
    const TStrings& lines = FAttached->Lines();
    const TBufferCoord caret = FAttached->GetCaretCoord();
    TSrcCompletionOptions options = proposal.Options();
    // The one proposal serves all languages, so its case sensitivity is set at each request: off
    // for HTML, on otherwise.
    if (language == lnHTML)
        options.Exclude(scoCaseSensitive);
    else
        options.Include(scoCaseSensitive);
    proposal.SetOptions(options);

    if (language == lnPHP) {
        SetLists(proposal, Data().PHPItems, Data().PHPInserts);
        canExecute = true;
        return;
    }
    if (language == lnCSS) {
        TakeDashedInput(proposal, *FAttached, currentInput);
        const TCSSRequest request = ScanCSSRequest(lines, caret);
        if (request.Kind == TCSSRequest::ckProperty) {
            SetLists(proposal, Data().CSSPropertyItems, Data().CSSPropertyInserts);
            canExecute = true;
        } else if (request.Kind == TCSSRequest::ckValue) {
            const TXmlElement* property = Data().FindCSSProperty(request.Property);
            if (property && Data().FillCSSValues(*property)) {
                SetLists(proposal, Data().CSSValueItems, Data().CSSValueInserts);
                canExecute = true;
            }
        }
        // CSS returns here whether or not a list was found.
        return;
    }
    // Only HTML reaches this point. An input holding the trigger "<" means tag names, and one
    // holding "&" means entities.
    if (currentInput.find('<') != std::string::npos) {
        SetLists(proposal, Data().HTMLTagItems, Data().HTMLTagInserts);
        canExecute = true;
        return;
    }
    if (currentInput.find('&') != std::string::npos) {
        SetLists(proposal, Data().EntityItems, Data().EntityInserts);
        canExecute = true;
        return;
    }
    const THTMLRequest request = ScanHTMLRequest(lines, caret);
    // Only attribute names and values can hold dashes; tag names go by the plain input.
    if (request.Kind == THTMLRequest::hkAttributeNames || request.Kind == THTMLRequest::hkAttributeValues)
        TakeDashedInput(proposal, *FAttached, currentInput);
    switch (request.Kind) {
    case THTMLRequest::hkTags:
        SetLists(proposal, Data().HTMLTagItems, Data().HTMLTagInserts);
        canExecute = true;
        break;
    case THTMLRequest::hkAttributeNames:
        if (const TXmlElement* tag = Data().FindTag(request.Tag); tag && Data().FillAttributeNames(*tag)) {
            SetLists(proposal, Data().HTMLAttributeItems, Data().HTMLAttributeInserts);
            canExecute = true;
        }
        break;
    case THTMLRequest::hkAttributeValues:
        if (const TXmlElement* tag = Data().FindTag(request.Tag); tag && Data().FillAttributeValues(*tag, request.Attribute)) {
            SetLists(proposal, Data().HTMLAttributeItems, Data().HTMLAttributeInserts);
            canExecute = true;
        }
        break;
    case THTMLRequest::hkNone:
        break;
    }
}

bool TCodeInsight::ChooseColor(TColor& color)
{
    // A set hook answers in place of the dialog.
    if (ColorDialogHook)
        return ColorDialogHook(color);
    const QColor chosen = QColorDialog::getColor(Qt::black, FAttached ? FAttached->Widget() : nullptr);
    // An invalid colour means the dialog was cancelled: false is returned and `color` is left as
    // it was.
    if (!chosen.isValid())
        return false;
    color = FromQColor(chosen);
    return true;
}

void TCodeInsight::CompletionProposalCodeCompletion(TObject*, std::string& value, TShiftState, int,
                                                    char32_t)
{
    // "[color]" is 7 characters long. If the dialog is cancelled, the placeholder stays in the
    // inserted text.
    if (const size_t at = value.find("[color]"); at != std::string::npos) {
        TColor color = clBlack;
        // why: only the placeholder is replaced, so a value keeps its ";"
        if (ChooseColor(color))
            value.replace(at, 7, ColorToHtml(color));
    }
}

void TCodeInsight::CompletionProposalAfterCodeCompletion(TObject*, const std::string& value, TShiftState, int,
                                                         char32_t)
{
    if (!FAttached)
        return;
    const TLanguage language = CurrentLanguage();
    const TBufferCoord caret = FAttached->GetCaretCoord();
    // The inserted value ends at the caret on its line, so `start` is its first column.
    const int start = caret.CharIndex - static_cast<int>(value.size());
    auto caretAfter = [&](size_t offset) {
        FAttached->SetCaretCoord(MakeBufferCoord(start + static_cast<int>(offset), caret.LineNumber));
    };
    // An inserted CSS text holding ":" is a property. The caret stays after it and the value list
    // is armed instead.
    const bool cssProperty = language == lnCSS && value.find(':') != std::string::npos;
    if (language == lnHTML && value.find("\"\"") != std::string::npos) {
        // In HTML the caret goes between empty quotes: for `class=""`, the pair is found at 6 and
        // the caret lands at offset 7.
        caretAfter(value.find("\"\"") + 1);
    } else if (!cssProperty) {
        // The pairs are tried in this order, so "()" wins over "[]" or "{}" wherever they are. For
        // "count()", the caret lands between the parentheses.
        for (const char* pair : {"()", "[]", "{}"})
            if (const size_t at = value.find(pair); at != std::string::npos) {
                caretAfter(at + 1);
                break;
            }
    }
    if (cssProperty)
        CompletionProposal->ArmTimerFor(FAttached);
}

// ---- parameter hints

void TCodeInsight::ParameterProposalExecute(SrcCompletionType, TObject*, std::string&, int&, int&, bool& canExecute)
{
    canExecute = false;
    if (!FAttached || !Setting(Settings::CodeInsight::ParameterHints))
        return;
    // CallAt gives the name of the call around the caret and the index of the parameter the caret
    // is in; outside a call, no hint is shown.
    const std::optional<TCallAt> call = CallAt(FAttached->Lines(), FAttached->GetCaretCoord());
    if (!call)
        return;
    // The index is shared by PHPItems and PHPDescriptions; a negative index means the name is
    // unknown.
    const int index = Data().FindPHPName(call->Name);
    if (index < 0)
        return;
    TStringList hint;
    hint.Add(ParameterHintLine(Data().PHPItems.Get(index)));
    // Only entries below PHPFunctionCount are functions with descriptions; the rest of the list
    // gets the signature line alone.
    if (index < Data().PHPFunctionCount() && Setting(Settings::CodeInsight::DisplayDescription)) {
        const std::string description = Data().PHPDescriptions.Get(index);
        if (!description.empty())
            hint.Add(StringReplace(PrettyEscaped(description), " ", NonBreakingSpace, {rfReplaceAll}));
    }
    // Marks the parameter the caret is in.
    ParameterProposal->SetCurrentIndex(call->ParameterIndex);
    ParameterProposal->SetItemList(hint);
    canExecute = true;
}

void TCodeInsight::ParameterProposalMeasureItem(TObject*, int, TCanvas&, int& itemWidth)
{
    // Adds 20 pixels to the measured width of every hint line.
    itemWidth += 20;
}
