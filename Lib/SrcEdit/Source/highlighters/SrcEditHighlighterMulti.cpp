// The multi-language highlighter: marker search with the schemes' expressions, fragments handed
// to the highlighter in charge, and the range encodings that carry every state over line ends.

#include "SrcEdit/Source/highlighters/SrcEditHighlighterMulti.h"

#include "SrcEdit/Source/regexpr/SrcEditRegExpr.h"
#include "SrcEdit/Source/text/SrcEditTypes.h"

#include "Platform/text/Format.h"
#include "Platform/text/TextUtils.h"

#include <algorithm>

namespace {

// Packed range layout, 32 bits, one field each so that every highlighter of the system fits:
//   bits  0..3   scheme index + 1; 0 when the default highlighter is in charge (schemes 0..14)
//   bits  4..15  the range of the scheme's highlighter, 0 without a scheme (12 bits; XML needs
//                0..18, CSS 0..13 with the rule state its open comment returns to, HTML 0..8,
//                PHP 0..4, JavaScript 0..1)
//   bits 16..31  the range of the default highlighter; while a scheme is in charge, the range it
//                had when the scheme began (HTML 0..8)
// A range wider than its field keeps only the field's bits, and a scheme index above 14 is stored
// as no scheme with the default range from before that scheme, so the fields never mix.
constexpr unsigned PackedSchemeBits = 4;
constexpr TSrcRange PackedSchemeMask = (1u << PackedSchemeBits) - 1;
constexpr unsigned PackedSchemeRangeShift = PackedSchemeBits;
constexpr TSrcRange PackedSchemeRangeMask = 0xFFF;
constexpr unsigned PackedDefaultShift = 16;
constexpr TSrcRange PackedDefaultMask = 0xFFFF;
// When some scheme opens inside the others, the upper half also holds the interrupted scheme:
//   bits 16..22  the range of the default highlighter (HTML 0..8)
//   bits 23..26  the interrupted (outer) scheme index + 1; 0 when no scheme was interrupted
//   bits 27..31  the outer scheme's highlighter range when it was interrupted (XML 0..18, CSS
//                0..13, JavaScript 0..1)
constexpr TSrcRange PackedNestingDefaultMask = 0x7F;
constexpr unsigned PackedOuterShift = 23;
constexpr TSrcRange PackedOuterMask = 0xF;
constexpr unsigned PackedOuterRangeShift = 27;
constexpr TSrcRange PackedOuterRangeMask = 0x1F;

// Nested range: (scheme index + 2) in bits 0..3, the range of the highlighter in charge above.
constexpr TSrcRange NestedSchemeMask = 0xF;
// Bits 4..31 hold the in-charge range shifted up by four, so only its low 28 bits survive. The low
// nibble is at least 1, with 1 meaning the default highlighter is in charge (index -1 + 2). A
// stored value is therefore never 0, which RestoreNestedRange takes as nothing stored.
constexpr unsigned NestedRangeShift = 4;
constexpr TSrcRange NestedRangeMask = 0x0FFFFFFF;

} // namespace

// ---- TScheme

TScheme::TScheme(TSchemes* collection)
    : FCollection(collection), FMarkerAttri(std::make_unique<TSrcHighlighterAttributes>("Marker"))
{
    // Markers start bold on yellow. RememberDefaults makes this look the default, and later
    // changes go through Changed(false), which reports this scheme as sender.
    FMarkerAttri->SetBackground(clYellow);
    FMarkerAttri->SetStyle({fsBold});
    FMarkerAttri->RememberDefaults();
    FMarkerAttri->OnChange = [this](TObject*) { Changed(false); };
}

TScheme::~TScheme() = default;

int TScheme::Index() const
{
    // A linear search that returns -1 when the scheme is not in its collection.
    return FCollection->IndexOf(this);
}

std::string TScheme::DisplayName() const
{
    return FSchemeName.empty() ? std::string("TScheme") : FSchemeName;
}

void TScheme::SetCaseSensitive(bool value)
{
    if (value == FCaseSensitive)
        return;
    FCaseSensitive = value;
    // Switches the i modifier on whichever compiled expressions exist; ignoring case is the
    // opposite of CaseSensitive.
    for (TRegExpr* expr : {FStartRE.get(), FEndRE.get()})
        if (expr)
            expr->SetModifierI(!value);
    Changed(true);
}

void TScheme::SetStartExpr(const std::string& value)
{
    SetExpr(FStartExpr, FStartRE, value);
}

void TScheme::SetEndExpr(const std::string& value)
{
    SetExpr(FEndExpr, FEndRE, value);
}

void TScheme::SetExpr(std::string& stored, std::unique_ptr<TRegExpr>& compiled, const std::string& value)
{
    if (value == stored)
        return;
    // The new expression is compiled before anything is stored, so if compilation throws, the old
    // text and compiled expression stay. An empty value leaves `compiled` null, and FindMarker
    // then never finds this marker.
    std::unique_ptr<TRegExpr> expr;
    if (!value.empty()) {
        expr = std::make_unique<TRegExpr>();
        expr->SetModifierI(!FCaseSensitive);
        try {
            expr->SetExpression(value);
            expr->CompileExpression();
        } catch (ERegExpr& e) {
            // Errors numbered below 1000 get a message that quotes the expression and the error
            // position, followed by the library's text minus its first 15 characters. Other errors
            // pass through unchanged.
            if (e.ErrorNumber() < 1000) {
                const std::string text = expr->ErrorMsg(e.ErrorNumber());
                e.SetMessage(Format("\"%s\" is not a valid Regular Expression.\rError (pos %d): %s",
                                    {value, e.ErrorPosition(), text.size() > 15 ? text.substr(15) : std::string()}));
            }
            throw;
        }
    }
    // Without case sensitivity the comparison ignores case. Changing "<?php" to "<?PHP" stores and
    // recompiles the new text but reports nothing.
    const bool changed = FCaseSensitive ? stored != value : UpperCase(stored) != UpperCase(value);
    stored = value;
    compiled = std::move(expr);
    if (changed)
        Changed(true);
}

void TScheme::SetHighlighter(TSrcCustomHighlighter* value)
{
    if (value == FHighlighter)
        return;
    TSrcMultiSyn* owner = FCollection->Owner();
    TSrcCustomHighlighter* old = FHighlighter;
    // FHighlighter is replaced before the hooks are adjusted, so References counts the new state.
    // The old highlighter is unhooked only if nothing else uses it, and the new one is hooked only
    // on its first use.
    FHighlighter = value;
    // The cached in-charge highlighter may be the old one, so it is dropped.
    owner->ForgetInCharge();
    owner->UnhookHighlighter(old);
    owner->HookHighlighter(value);
    // why: the choice depends on whether any scheme holds a multi-language highlighter, which
    // leaving one can change as much as taking one
    if (!owner->ChooseRangeEncoding())
        Changed(true);
}

void TScheme::SetOpensInsideSchemes(bool value)
{
    if (value == FOpensInsideSchemes)
        return;
    FOpensInsideSchemes = value;
    Changed(true);
}

void TScheme::SetMarkerAttri(const TSrcHighlighterAttributes& value)
{
    FMarkerAttri->Assign(value);
}

void TScheme::Changed(bool allItems)
{
    // A marker attribute change reports this scheme as sender. A change of expressions,
    // highlighter or flags reports the owner, meaning anything may have changed.
    FCollection->Update(allItems ? nullptr : this);
}

void TScheme::ReleaseHighlighter()
{
    // Takes the same steps as SetHighlighter, but hooks no new highlighter and sends no
    // notification; Delete, Clear and ClearSilently decide what to report.
    TSrcCustomHighlighter* old = FHighlighter;
    FHighlighter = nullptr;
    FCollection->Owner()->ForgetInCharge();
    FCollection->Owner()->UnhookHighlighter(old);
}

bool TScheme::FindMarker(TRegExpr* expr, std::string_view text, int& pos, int& len)
{
    if (!expr)
        return false;
    try {
        // When MayMatch is false, the line is given up without Exec. Positions are 1-based within
        // `text`, as FindMarkers and AddMarker use them.
        if (!expr->MayMatch(text))
            return false;
        bool found = expr->Exec(text);
        // invariant: a marker is never empty, so every match moves the search on; an expression
        // that can match the empty string is looked at again one character further
        while (found && expr->SubMatchLength(0) == 0)
            found = expr->ExecNext();
        if (!found)
            return false;
        pos = expr->SubMatchPosition(0);
        len = expr->SubMatchLength(0);
        return true;
    } catch (const ERegExpr&) {
        // why: an expression too complex for this line must not stop the highlighting; it just
        // does not match here
        return false;
    }
}

// ---- TSchemes

TSchemes::~TSchemes()
{
    // Schemes are released without notifications while the collection is destroyed.
    ClearSilently();
}

TScheme* TSchemes::SchemeAt(int index) const
{
    if (index < 0 || index >= Count())
        throw EListError(Format("List index out of bounds (%d)", {index}));
    return FItems[static_cast<size_t>(index)].get();
}

TScheme* TSchemes::Add()
{
    // The new scheme has no expressions and no highlighter, so it matches nothing until they are
    // set.
    FItems.push_back(std::make_unique<TScheme>(this));
    Update(nullptr);
    return FItems.back().get();
}

void TSchemes::Delete(int index)
{
    // Called only for its bounds check: a bad index throws before anything changes.
    SchemeAt(index);
    std::unique_ptr<TScheme> item = std::move(FItems[static_cast<size_t>(index)]);
    // The scheme leaves the list before its release, so References no longer sees it. Its
    // highlighter is then unhooked unless another scheme or the default still uses it.
    FItems.erase(FItems.begin() + index);
    item->ReleaseHighlighter();
    item.reset();
    // Losing the last nested multi-language highlighter can change the encoding. If it does,
    // ChooseRangeEncoding has already notified; otherwise Update does, so listeners hear once.
    if (!FOwner->ChooseRangeEncoding())
        Update(nullptr);
}

void TSchemes::Clear()
{
    if (FItems.empty())
        return;
    ClearSilently();
    if (!FOwner->ChooseRangeEncoding())
        Update(nullptr);
}

void TSchemes::ClearSilently()
{
    // The list is emptied before any release, so References sees no schemes. Each highlighter is
    // unhooked at its scheme's release, unless it is also the default highlighter.
    std::vector<std::unique_ptr<TScheme>> items = std::move(FItems);
    FItems.clear();
    for (auto& item : items)
        item->ReleaseHighlighter();
}

int TSchemes::IndexOf(const TScheme* item) const
{
    for (size_t i = 0; i < FItems.size(); ++i)
        if (FItems[i].get() == item)
            return static_cast<int>(i);
    return -1;
}

void TSchemes::Update(TScheme* item)
{
    // The sender is the scheme for a marker change and the owner for everything else.
    if (item)
        FOwner->NotifyAttriChange(item);
    else
        FOwner->NotifyAttriChange(FOwner);
}

// ---- TSrcMultiSyn

const TSrcHighlighterClass& TSrcMultiSyn::StaticClass()
{
    static const TSrcHighlighterClass cls =
        LanguageClass("TSrcMultiSyn", [] { return std::string("General Multi-Highlighter"); });
    return cls;
}

TSrcMultiSyn::TSrcMultiSyn(TComponent* AOwner)
    : TSrcCustomHighlighter(AOwner), FSchemes(std::make_unique<TSchemes>(this))
{
}

TSrcMultiSyn::~TSrcMultiSyn()
{
    // Markers and schemes go first. The default pointer is cleared before UnhookHighlighter, so
    // References finds no remaining use of it.
    FMarkers.clear();
    FSchemes->ClearSilently();
    TSrcCustomHighlighter* old = FDefaultHighlighter;
    FDefaultHighlighter = nullptr;
    UnhookHighlighter(old);
}

void TSrcMultiSyn::SetDefaultHighlighter(TSrcCustomHighlighter* value)
{
    if (value == FDefaultHighlighter)
        return;
    // A multi highlighter as its own default would hand each fragment back to itself.
    if (value == this)
        throw ESrcEditError("A SrcMultiSyn cannot be its own DefaultHighlighter.");
    TSrcCustomHighlighter* old = FDefaultHighlighter;
    FDefaultHighlighter = value;
    // Follows the same order as TScheme::SetHighlighter: drop the cached in-charge highlighter,
    // unhook the old one if unused, hook the new one on first use. The default highlighter does
    // not affect the encoding, so this always notifies directly.
    ForgetInCharge();
    UnhookHighlighter(old);
    HookHighlighter(value);
    NotifyAttriChange(this);
}

void TSrcMultiSyn::SetOnCustomRange(TCustomRangeEvent value)
{
    FOnCustomRange = std::move(value);
    // Setting or clearing the handler switches between Custom and the encoding chosen from the
    // schemes.
    ChooseRangeEncoding();
}

bool TSrcMultiSyn::ChooseRangeEncoding()
{
    // Custom wins while a handler is set. Otherwise the encoding is Nested as soon as any scheme's
    // highlighter is itself a TSrcMultiSyn, and Packed if none is. A true result means the
    // encoding changed and listeners were told, so callers skip their own notification.
    TRangeEncoding encoding = TRangeEncoding::Packed;
    if (FOnCustomRange) {
        encoding = TRangeEncoding::Custom;
    } else {
        for (const auto& scheme : FSchemes->FItems)
            if (dynamic_cast<TSrcMultiSyn*>(scheme->Highlighter()))
                encoding = TRangeEncoding::Nested;
    }
    if (encoding == FRangeEncoding)
        return false;
    FRangeEncoding = encoding;
    NotifyAttriChange(this);
    return true;
}

TSrcNotifyMethod TSrcMultiSyn::ChangeHook()
{
    // Built anew on each call. RemoveAttriChangeHook relies on it naming the same object and
    // method as the value AddAttriChangeHook received.
    return MakeMethod(static_cast<TSrcCustomHighlighter*>(this), &TSrcCustomHighlighter::NotifyAttriChange);
}

int TSrcMultiSyn::References(const TSrcCustomHighlighter* highlighter) const
{
    // Counts the default highlighter and every scheme that holds `highlighter`; a highlighter
    // shared by two schemes counts 2.
    int count = FDefaultHighlighter == highlighter ? 1 : 0;
    for (const auto& scheme : FSchemes->FItems)
        if (scheme->Highlighter() == highlighter)
            ++count;
    return count;
}

// invariant: a highlighter is hooked once, however many schemes use it, and stays hooked until
// the last of them lets it go; otherwise its destruction would leave a scheme pointing at it
void TSrcMultiSyn::HookHighlighter(TSrcCustomHighlighter* highlighter)
{
    // Hooks only at a count of exactly 1, the first use. When two schemes share one highlighter,
    // the second SetHighlighter finds 2 and adds no second hook; unhooking likewise waits for a
    // count of 0.
    if (!highlighter || highlighter == this || References(highlighter) != 1)
        return;
    FreeNotification(highlighter);
    highlighter->AddAttriChangeHook(ChangeHook());
}

void TSrcMultiSyn::UnhookHighlighter(TSrcCustomHighlighter* highlighter)
{
    if (!highlighter || highlighter == this || References(highlighter) != 0)
        return;
    RemoveFreeNotification(highlighter);
    highlighter->RemoveAttriChangeHook(ChangeHook());
}

void TSrcMultiSyn::Notification(TComponent* component, TOperation operation)
{
    TSrcCustomHighlighter::Notification(component, operation);
    if (operation != TOperation::opRemove || !component)
        return;
    // A highlighter being destroyed is dropped from the default slot and from every scheme without
    // being unhooked. The cached in-charge highlighter may be that one, so the cache is dropped
    // too.
    ForgetInCharge();
    bool changed = false;
    if (FDefaultHighlighter == component) {
        FDefaultHighlighter = nullptr;
        changed = true;
    }
    for (const auto& scheme : FSchemes->FItems) {
        if (scheme->FHighlighter == component) {
            scheme->FHighlighter = nullptr;
            changed = true;
        }
    }
    if (changed)
        ChooseRangeEncoding();
}

void TSrcMultiSyn::Loaded()
{
    TSrcCustomHighlighter::Loaded();
    NotifyAttriChange(this);
}

TSrcCustomHighlighter* TSrcMultiSyn::SchemeHighlighter(int scheme) const
{
    // Index -1, the default highlighter's turn, and a scheme without a highlighter both give null,
    // which callers take to mean the default highlighter.
    if (scheme < 0 || scheme >= FSchemes->Count())
        return nullptr;
    TSrcCustomHighlighter* highlighter = FSchemes->FItems[static_cast<size_t>(scheme)]->Highlighter();
    // why: a scheme that hands its text back to this highlighter would scan the line within itself
    return highlighter == this ? nullptr : highlighter;
}

TSrcCustomHighlighter* TSrcMultiSyn::WorkOutInCharge() const
{
    // Const, but it fills the FInCharge cache. ForgetInCharge clears that cache throughout this
    // file wherever the current scheme or a highlighter pointer changes.
    TSrcCustomHighlighter* highlighter = SchemeHighlighter(FCurrentScheme);
    FInCharge = highlighter ? highlighter : FDefaultHighlighter;
    FInChargeKnown = true;
    return FInCharge;
}

// ---- attributes

int TSrcMultiSyn::AttriCount() const
{
    // The order is one marker attribute per scheme, then the default's attributes, then each
    // scheme highlighter's in scheme order, with a shared highlighter counted once per scheme. For
    // example, 2 schemes, a default with 5 attributes, scheme 0 with 11 and scheme 1 without a
    // highlighter give 2 + 5 + 11 = 18.
    int count = FSchemes->Count();
    if (FDefaultHighlighter)
        count += FDefaultHighlighter->AttriCount();
    for (int i = 0; i < FSchemes->Count(); ++i)
        if (TSrcCustomHighlighter* highlighter = SchemeHighlighter(i))
            count += highlighter->AttriCount();
    return count;
}

TSrcHighlighterAttributes* TSrcMultiSyn::AttriByIndex(int index) const
{
    if (index < 0)
        throw EListError(Format("List index out of bounds (%d)", {index}));
    // Walks the same order as AttriCount. In that example, index 7 lies past the 2 markers and the
    // 5 default attributes, so it is attribute 0 of scheme 0's highlighter; an index of 18 or more
    // gives null.
    if (index < FSchemes->Count())
        return FSchemes->SchemeAt(index)->MarkerAttri();
    index -= FSchemes->Count();
    if (FDefaultHighlighter) {
        if (index < FDefaultHighlighter->AttriCount())
            return FDefaultHighlighter->AttriByIndex(index);
        index -= FDefaultHighlighter->AttriCount();
    }
    for (int i = 0; i < FSchemes->Count(); ++i) {
        if (TSrcCustomHighlighter* highlighter = SchemeHighlighter(i)) {
            if (index < highlighter->AttriCount())
                return highlighter->AttriByIndex(index);
            index -= highlighter->AttriCount();
        }
    }
    return nullptr;
}

TSrcHighlighterAttributes* TSrcMultiSyn::RoleAttri(int role) const
{
    // Answers for the highlighter in charge at the current scan position, so the result changes as
    // the scan crosses markers.
    TSrcCustomHighlighter* highlighter = InCharge();
    return highlighter ? highlighter->RoleAttri(role) : nullptr;
}

TSrcCharSet TSrcMultiSyn::IdentifierChars() const
{
    TSrcCustomHighlighter* highlighter = InCharge();
    return highlighter ? highlighter->IdentifierChars() : TSrcCustomHighlighter::IdentifierChars();
}

// ---- marker search and tokens

void TSrcMultiSyn::AddMarker(int scheme, int pos, int len, bool isOpen)
{
    TScheme& item = *FSchemes->FItems[static_cast<size_t>(scheme)];
    TMarker marker;
    marker.Scheme = scheme;
    marker.StartPos = pos;
    marker.MarkerLen = len;
    // Positions are 1-based, hence pos - 1.
    marker.MarkerText = FLine.substr(static_cast<size_t>(pos - 1), static_cast<size_t>(len));
    marker.IsOpenMarker = isOpen;
    const TOnCheckMarker& check = isOpen ? item.OnCheckStartMarker : item.OnCheckEndMarker;
    if (check)
        check(this, marker.StartPos, marker.MarkerLen, marker.MarkerText, FLineNumber);
    // invariant: markers lie inside the line, in order and apart, whatever the event made of them
    const int lineEnd = static_cast<int>(FLine.size()) + 1;
    const int previousEnd = FMarkers.empty() ? 1 : FMarkers.back().StartPos + FMarkers.back().MarkerLen;
    if (marker.StartPos < previousEnd) {
        // Example: after a previous marker at 5 of length 5, a marker at 8 of length 5 becomes 10
        // of length 3. On a 20-byte line (lineEnd 21), a marker at 18 of length 6 is cut to 3. An
        // empty text or a length of 0 or less drops the marker.
        marker.MarkerLen -= previousEnd - marker.StartPos;
        marker.StartPos = previousEnd;
    }
    marker.MarkerLen = std::min(marker.MarkerLen, lineEnd - marker.StartPos);
    if (marker.MarkerText.empty() || marker.MarkerLen <= 0)
        return;
    FMarkers.push_back(std::move(marker));
}

int TSrcMultiSyn::FindInnerStart(int open, std::string_view text, int& pos, int& len) const
{
    // Among the eligible schemes other than `open`, the leftmost start wins. On equal starts the
    // lower index stays, since a later scheme must start strictly before it. `pos` and `len` are
    // left untouched when nothing is found.
    int found = -1;
    for (int i = 0; i < FSchemes->Count(); ++i) {
        const TScheme& scheme = *FSchemes->FItems[static_cast<size_t>(i)];
        TSrcCustomHighlighter* highlighter = SchemeHighlighter(i);
        int at = 0;
        int length = 0;
        if (i != open && scheme.FOpensInsideSchemes && scheme.FStartRE && scheme.FEndRE && highlighter &&
            highlighter->Enabled() && TScheme::FindMarker(scheme.FStartRE.get(), text, at, length) &&
            (found < 0 || at < pos)) {
            found = i;
            pos = at;
            len = length;
        }
    }
    return found;
}

void TSrcMultiSyn::FindMarkers()
{
    FMarkers.clear();
    // Simulates the scheme changes across the line from the state the line was entered with,
    // without running any scheme highlighter.
    int open = FCurrentScheme;
    int outer = FOuterScheme;
    size_t offset = 0;
    while (offset < FLine.size()) {
        // `rest` begins at the 0-based `offset`, and a position found in it is 1-based, so offset
        // + pos is the 1-based position in the line.
        const std::string_view rest = std::string_view(FLine).substr(offset);
        int pos = 0;
        int len = 0;
        if (open >= 0) {
            int endPos = 0;
            int endLen = 0;
            const bool ends =
                TScheme::FindMarker(FSchemes->FItems[static_cast<size_t>(open)]->FEndRE.get(), rest, endPos, endLen);
            // A scheme that opens inside others interrupts this one when it starts before its end.
            const int inner = outer < 0 ? FindInnerStart(open, rest, pos, len) : -1;
            // Nesting goes only one level deep: once an outer scheme is held, no further inner
            // scheme is sought. On a tie between an inner start and the end marker, the end marker
            // wins.
            if (inner >= 0 && (!ends || pos < endPos)) {
                AddMarker(inner, static_cast<int>(offset) + pos, len, true);
                outer = open;
                open = inner;
            } else if (ends) {
                pos = endPos;
                len = endLen;
                AddMarker(open, static_cast<int>(offset) + pos, len, false);
                // Closing the inner scheme returns to the interrupted scheme, or to no scheme.
                open = outer;
                outer = -1;
            } else {
                // The open scheme runs on past the line end.
                break;
            }
        } else {
            const auto startsIn = [&](int i, std::string_view text, int& at, int& length) {
                const TScheme& scheme = *FSchemes->FItems[static_cast<size_t>(i)];
                TSrcCustomHighlighter* highlighter = SchemeHighlighter(i);
                return scheme.FStartRE && scheme.FEndRE && highlighter && highlighter->Enabled() &&
                       TScheme::FindMarker(scheme.FStartRE.get(), text, at, length);
            };
            // The first scheme in list order whose start matches anywhere in `rest` opens, which
            // is not necessarily the one that starts leftmost.
            for (int i = 0; i < FSchemes->Count() && open < 0; ++i)
                if (startsIn(i, rest, pos, len))
                    open = i;
            if (open < 0)
                break;
            // why: a scheme that opens inside the others does so also inside one that starts
            // further left, which therefore comes first
            if (FSchemes->FItems[static_cast<size_t>(open)]->FOpensInsideSchemes) {
                // `pos` is 1-based, so `before` is the text ahead of the found marker.
                const std::string_view before = rest.substr(0, static_cast<size_t>(pos - 1));
                for (int i = 0; i < FSchemes->Count(); ++i) {
                    int at = 0;
                    int length = 0;
                    if (!FSchemes->FItems[static_cast<size_t>(i)]->FOpensInsideSchemes &&
                        startsIn(i, before, at, length)) {
                        open = i;
                        pos = at;
                        len = length;
                        break;
                    }
                }
            }
            AddMarker(open, static_cast<int>(offset) + pos, len, true);
        }
        // invariant: len > 0, so the search always moves on
        offset += static_cast<size_t>(pos - 1 + len);
    }
}

void TSrcMultiSyn::StartLine(std::string_view lineText, int lineNumber)
{
    // The copy ends at the first NUL byte, if there is one; the fragments handed to the scheme
    // highlighters are views into it.
    FLine.assign(lineText.substr(0, lineText.find('\0')));
    FLineNumber = lineNumber;
    // why: a stored range may name a scheme that has since gone or lost its highlighter
    if (!SchemeHighlighter(FCurrentScheme))
        FCurrentScheme = -1;
    // An outer scheme only counts while a scheme is open inside it.
    if (FCurrentScheme < 0 || !SchemeHighlighter(FOuterScheme))
        FOuterScheme = -1;
    ForgetInCharge();
    FindMarkers();
    FCurrentMarker = -1;
    FFragmentStarted = false;
    // FRun is the 1-based position of the next byte, and FTokenPos the 0-based start of the token.
    FRun = 1;
    FTokenPos = 0;
    FNextMarker = 0;
    // The first token is read at once, so it is ready when StartLine returns.
    AdvanceToken();
}

void TSrcMultiSyn::StartFragment(TSrcCustomHighlighter* highlighter)
{
    // The fragment runs from the scan position to the next marker or the line end, and the scheme
    // highlighter's token offsets are relative to its start.
    const size_t from = static_cast<size_t>(FRun - 1);
    const size_t to = FNextMarker < static_cast<int>(FMarkers.size())
                          ? static_cast<size_t>(FMarkers[static_cast<size_t>(FNextMarker)].StartPos - 1)
                          : FLine.size();
    FFragmentStarted = true;
    // why: the line stays unchanged until the next line starts, so the fragment need not be copied
    highlighter->StartLine(std::string_view(FLine).substr(from, to - from), FLineNumber);
}

void TSrcMultiSyn::AdvanceToken()
{
    if (!FDefaultHighlighter) {
        // Without a default highlighter, the whole line is one token. The first call sets FRun to
        // size + 2, which AtLineEnd does not yet count as the end, and the next call makes it size
        // + 3. For "abc", FRun goes 1, 5, 6.
        FRun = FRun == 1 ? static_cast<int>(FLine.size()) + 2 : FRun + 1;
        FTokenPos = 0;
        return;
    }
    // invariant: the scheme of an end marker is left once the marker is passed, also when
    // another marker follows it at once
    const bool afterMarker = FCurrentMarker >= 0;
    if (afterMarker) {
        if (!FMarkers[static_cast<size_t>(FCurrentMarker)].IsOpenMarker)
            CloseScheme();
        FCurrentMarker = -1;
    }
    const bool markerDue = FNextMarker < static_cast<int>(FMarkers.size()) &&
                           FMarkers[static_cast<size_t>(FNextMarker)].StartPos <= FRun;
    if (markerDue) {
        const TMarker& marker = FMarkers[static_cast<size_t>(FNextMarker)];
        if (marker.IsOpenMarker) {
            // An opener inside a scheme saves that scheme's state as the outer one; otherwise the
            // default highlighter's state is saved for CloseScheme.
            if (TSrcCustomHighlighter* outer = SchemeHighlighter(FCurrentScheme)) {
                FOuterScheme = FCurrentScheme;
                FSavedOuterRange = outer->CurrentRange();
            } else {
                FSavedDefaultRange = FDefaultHighlighter->CurrentRange();
            }
            FCurrentScheme = marker.Scheme;
            ForgetInCharge();
            // Each scheme section starts from its highlighter's start state.
            SchemeHighlighter(marker.Scheme)->ClearRange();
        }
        FCurrentMarker = FNextMarker++;
        // The marker itself is one token, drawn with its scheme's marker attribute.
        FTokenPos = marker.StartPos - 1;
        FRun = marker.StartPos + marker.MarkerLen;
        return;
    }
    // A new fragment starts after any marker and at the first token of the line; otherwise the
    // highlighter in charge reads its next token.
    if (afterMarker) {
        StartFragment(InCharge());
    } else if (!FFragmentStarted) {
        StartFragment(InCharge());
    } else {
        InCharge()->AdvanceToken();
    }
    const TSrcCustomHighlighter* highlighter = InCharge();
    // The fragment began just after the last marker passed, or at 0. Example: a marker at 5 of
    // length 3 gives base 7, so a fragment token at 2 of length 4 gets FTokenPos 9 and FRun 14.
    int base = 0;
    if (FNextMarker > 0) {
        const TMarker& passed = FMarkers[static_cast<size_t>(FNextMarker - 1)];
        base = passed.StartPos + passed.MarkerLen - 1;
    }
    FTokenPos = highlighter->TokenStart() + base;
    FRun = FTokenPos + highlighter->TokenLength() + 1;
}

void TSrcMultiSyn::CloseScheme()
{
    ForgetInCharge();
    // Returns to the interrupted scheme with the range saved when the inner one opened; otherwise
    // returns to the default highlighter with its saved range.
    if (TSrcCustomHighlighter* outer = SchemeHighlighter(FOuterScheme)) {
        FCurrentScheme = FOuterScheme;
        FOuterScheme = -1;
        outer->RestoreRange(FSavedOuterRange);
        return;
    }
    FCurrentScheme = -1;
    FOuterScheme = -1;
    FDefaultHighlighter->RestoreRange(FSavedDefaultRange);
}

bool TSrcMultiSyn::AtLineEnd() const
{
    if (!FDefaultHighlighter)
        return FRun > static_cast<int>(FLine.size()) + 2;
    // The line never ends on a marker token; the next AdvanceToken moves past it first.
    if (FCurrentMarker >= 0)
        return false;
    return InCharge()->AtLineEnd();
}

std::string TSrcMultiSyn::TokenText() const
{
    if (!FDefaultHighlighter)
        return FLine;
    // Clamped, so a position past the line end gives an empty token.
    const size_t from = std::min(static_cast<size_t>(FTokenPos), FLine.size());
    return FLine.substr(from, static_cast<size_t>(std::max(0, FRun - 1 - FTokenPos)));
}

int TSrcMultiSyn::TokenLength() const
{
    if (!FDefaultHighlighter)
        return static_cast<int>(FLine.size());
    const int from = std::min(FTokenPos, static_cast<int>(FLine.size()));
    // Uses the same clamping as TokenText, without building the string.
    return std::min(std::max(0, FRun - 1 - FTokenPos), static_cast<int>(FLine.size()) - from);
}

TSrcHighlighterAttributes* TSrcMultiSyn::TokenAttri() const
{
    if (!FDefaultHighlighter)
        return nullptr;
    if (FCurrentMarker >= 0) {
        // A marker token takes its scheme's marker attribute.
        const int scheme = FMarkers[static_cast<size_t>(FCurrentMarker)].Scheme;
        return FSchemes->FItems[static_cast<size_t>(scheme)]->MarkerAttri();
    }
    return InCharge()->TokenAttri();
}

int TSrcMultiSyn::TokenKindCode() const
{
    // Markers, and the single token of a line without a default highlighter, report kind 0.
    if (!FDefaultHighlighter || FCurrentMarker >= 0)
        return 0;
    return InCharge()->TokenKindCode();
}

// ---- ranges

void TSrcMultiSyn::ClearRange()
{
    ForgetInCharge();
    FCurrentScheme = -1;
    FOuterScheme = -1;
    if (FDefaultHighlighter) {
        FDefaultHighlighter->ClearRange();
        // The saved default range becomes the start state, so a scheme that closes before the
        // default highlighter has run restores that state.
        FSavedDefaultRange = FDefaultHighlighter->CurrentRange();
    }
}

TSrcRange TSrcMultiSyn::CurrentRange() const
{
    switch (FRangeEncoding) {
    case TRangeEncoding::Packed: return PackedRange();
    case TRangeEncoding::Nested: return NestedRange();
    case TRangeEncoding::Custom: break;
    }
    TSrcRange range = 0;
    // The handler fills `range` on roGet; the const_cast is there because it takes a non-const
    // highlighter.
    FOnCustomRange(const_cast<TSrcMultiSyn*>(this), roGet, range);
    return range;
}

void TSrcMultiSyn::RestoreRange(TSrcRange range)
{
    ForgetInCharge();
    switch (FRangeEncoding) {
    case TRangeEncoding::Packed: return RestorePackedRange(range);
    case TRangeEncoding::Nested: return RestoreNestedRange(range);
    case TRangeEncoding::Custom: break;
    }
    // The custom handler has no field for an interrupted scheme, and the default range it leaves
    // behind is taken as the saved one.
    FOuterScheme = -1;
    FOnCustomRange(this, roSet, range);
    if (FDefaultHighlighter)
        FSavedDefaultRange = FDefaultHighlighter->CurrentRange();
}

bool TSrcMultiSyn::SchemesNest() const
{
    // Whether any scheme opens inside others decides the layout of the upper half, in both
    // PackedRange and RestorePackedRange.
    return std::any_of(FSchemes->FItems.begin(), FSchemes->FItems.end(),
                       [](const auto& scheme) { return scheme->FOpensInsideSchemes; });
}

TSrcRange TSrcMultiSyn::PackedRange() const
{
    const bool nesting = SchemesNest();
    const TSrcRange defaultMask = nesting ? PackedNestingDefaultMask : PackedDefaultMask;
    TSrcCustomHighlighter* scheme = SchemeHighlighter(FCurrentScheme);
    // Example without nesting: with scheme 2 in charge at range 5 and a saved default range of 3,
    // the result is (3 << 16) | (5 << 4) | 3 = 0x30053.
    if (scheme && static_cast<TSrcRange>(FCurrentScheme) + 1 <= PackedSchemeMask) {
        TSrcRange range = (FSavedDefaultRange & defaultMask) << PackedDefaultShift |
                          (scheme->CurrentRange() & PackedSchemeRangeMask) << PackedSchemeRangeShift |
                          static_cast<TSrcRange>(FCurrentScheme + 1);
        // With nesting, if scheme 2 interrupted scheme 1 at range 4, the same value adds (2 << 23)
        // | (4 << 27), and the default range keeps only 7 bits.
        if (nesting && SchemeHighlighter(FOuterScheme) && static_cast<TSrcRange>(FOuterScheme) + 1 <= PackedOuterMask)
            range |= static_cast<TSrcRange>(FOuterScheme + 1) << PackedOuterShift |
                     (FSavedOuterRange & PackedOuterRangeMask) << PackedOuterRangeShift;
        return range;
    }
    const TSrcRange defaultRange =
        scheme ? FSavedDefaultRange : FDefaultHighlighter ? FDefaultHighlighter->CurrentRange() : 0;
    return (defaultRange & defaultMask) << PackedDefaultShift;
}

void TSrcMultiSyn::RestorePackedRange(TSrcRange range)
{
    const bool nesting = SchemesNest();
    // A low nibble of 0 gives -1, the default highlighter. For example, 0x30053 gives scheme 2,
    // default range 3 and scheme range 5.
    FCurrentScheme = static_cast<int>(range & PackedSchemeMask) - 1;
    FSavedDefaultRange = range >> PackedDefaultShift & (nesting ? PackedNestingDefaultMask : PackedDefaultMask);
    FOuterScheme =
        nesting && FCurrentScheme >= 0 ? static_cast<int>(range >> PackedOuterShift & PackedOuterMask) - 1 : -1;
    // Always read, but used only if an outer scheme survives below.
    FSavedOuterRange = range >> PackedOuterRangeShift & PackedOuterRangeMask;
    if (FDefaultHighlighter)
        FDefaultHighlighter->RestoreRange(FSavedDefaultRange);
    if (TSrcCustomHighlighter* outer = SchemeHighlighter(FOuterScheme))
        outer->RestoreRange(FSavedOuterRange);
    else
        FOuterScheme = -1;
    // invariant: the scheme's highlighter is restored last, in case it is the default one too
    if (TSrcCustomHighlighter* scheme = SchemeHighlighter(FCurrentScheme))
        scheme->RestoreRange(range >> PackedSchemeRangeShift & PackedSchemeRangeMask);
}

TSrcRange TSrcMultiSyn::NestedRange() const
{
    // An index of 14 or more does not fit the nibble, so it is stored as the default highlighter
    // with its saved range.
    if (FCurrentScheme + 2 > static_cast<int>(NestedSchemeMask))
        return 1 + ((FSavedDefaultRange & NestedRangeMask) << NestedRangeShift);
    const TSrcCustomHighlighter* highlighter = InCharge();
    const TSrcRange range = highlighter ? highlighter->CurrentRange() & NestedRangeMask : 0;
    // Example: scheme 1 in charge at range 6 gives 3 + (6 << 4) = 99, and the default in charge at
    // range 2 gives 1 + 32 = 33.
    return static_cast<TSrcRange>(FCurrentScheme + 2) + (range << NestedRangeShift);
}

void TSrcMultiSyn::RestoreNestedRange(TSrcRange range)
{
    // NestedRange never produces 0, so a 0 leaves the state as it is.
    if (range == 0)
        return;
    // why: this encoding has no room for an interrupted scheme; the next line goes on in the
    // scheme in charge alone
    FOuterScheme = -1;
    // A low nibble of 1, or of 0 in a value such as 16, gives -1, the default highlighter.
    FCurrentScheme = std::max(-1, static_cast<int>(range & NestedSchemeMask) - 2);
    if (TSrcCustomHighlighter* highlighter = InCharge())
        highlighter->RestoreRange(range >> NestedRangeShift);
}

// ---- settings

bool TSrcMultiSyn::ReadFromRegistry(TSrcRegistry& root, const std::string& key)
{
    return TransferSettings(root, key, false);
}

bool TSrcMultiSyn::WriteToRegistry(TSrcRegistry& root, const std::string& key)
{
    return TransferSettings(root, key, true);
}

bool TSrcMultiSyn::TransferSettings(TSrcRegistry& root, const std::string& key, bool write)
{
    auto transfer = [&](auto& target, const std::string& targetKey) {
        return write ? target.WriteToRegistry(root, targetKey) : target.ReadFromRegistry(root, targetKey);
    };
    // Without a default highlighter the result starts false; the default's settings go under
    // key\DefaultHighlighter.
    bool result = FDefaultHighlighter && transfer(*FDefaultHighlighter, key + "\\DefaultHighlighter");
    for (const auto& scheme : FSchemes->FItems) {
        // An unnamed scheme has no key and counts as a failure, but the other schemes still
        // transfer.
        if (scheme->SchemeName().empty()) {
            result = false;
            continue;
        }
        const std::string schemeKey = key + "\\" + scheme->SchemeName();
        if (!(write ? root.OpenKey(schemeKey, true) : root.OpenKeyReadOnly(schemeKey))) {
            result = false;
            continue;
        }
        // The marker attribute and the scheme highlighter share the key named after the scheme.
        // The transfer runs before `&& result`, so earlier failures do not skip it.
        result = transfer(*scheme->MarkerAttri(), schemeKey) && result;
        // A scheme without a highlighter makes the result false.
        result = scheme->Highlighter() && transfer(*scheme->Highlighter(), schemeKey) && result;
    }
    return result;
}
