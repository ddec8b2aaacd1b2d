// The control extension bases on real widgets: which operation each notification becomes, in
// which order relative to the base class's own handling, what reaches the base class, the hint
// colour rule, the child-list notifications, dialog codes and the clipboard filter.

#include "ExLib/run/controls/ExComponent.h"
#include "ExLib/run/controls/ExExComCtrls.h"
#include "ExLib/run/controls/ExExExtCtrls.h"
#include "ExLib/run/controls/ExExForms.h"
#include "ExLib/run/controls/ExExMask.h"
#include "ExLib/run/controls/ExExStdCtrls.h"

#include "Platform/core/Application.h"
#include "Platform/controls/Forms.h"

#include <QApplication>
#include <QClipboard>
#include <QEnterEvent>
#include <QHelpEvent>
#include <QMenu>
#include <QTest>
#include <QToolTip>
#include <functional>
#include <memory>
#include <gtest/gtest.h>

namespace {

using V = std::vector<std::string>;

// Formats a value as lowercase hexadecimal with no prefix, the form used in log entries; for
// example, 0x1234 gives "1234".
std::string Hex(std::uintptr_t v)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%lx", static_cast<unsigned long>(v));
    return buf;
}

// Logs the operations of an extension base and every message that reaches the base class.
template <class TBase>
class Probe : public TBase {
public:
    // Passes a null owner to the base. The probe is sized 100 by 60 so it has an area for the
    // hint, mouse and painting tests.
    explicit Probe(V& log, std::string name = "probe", QWidget* parent = nullptr)
        : TBase(nullptr, parent), Log(log), Name(std::move(name))
    {
        this->resize(100, 60);
    }

    using TBase::HintColor;
    using TBase::OnMouseEnter;
    using TBase::OnMouseLeave;
    using TBase::OnParentColorChange;
    using TBase::SetHintColor;

    // Shared with other probes in the same test, so one log shows the order of notifications
    // across parent and child. Each entry is prefixed with Name.
    V& Log;
    std::string Name;
    // When set, BaseWndProc logs control messages at or above CM_BASE, plus WM_SETFOCUS,
    // WM_ERASEBKGND and WM_SIZE, as "base msg wparam lparam" in hex. Other messages are left out
    // to keep the log short.
    bool LogBase = false;
    // When set, HintShow answers true even if the base did not cancel the hint.
    bool CancelHint = false;
    bool AcceptDialogChar = false;
    // Clearing it removes dgcNative from the set, so the base builds the dialog code result from
    // the set.
    bool KeepNativeCodes = true;
    TDialogCodeSet CodesToAdd;
    // clNone leaves erasing to the base; any other colour fills the client area with it.
    TColor EraseColor = clNone;

protected:
    void Add(const std::string& entry) { Log.push_back(Name + ": " + entry); }

    // Sits between the extension base's handling and the base class, so what it logs is exactly
    // what the base class receives.
    void BaseWndProc(TMessage& m) override
    {
        if (LogBase && (m.Msg >= CM_BASE || m.Msg == WM_SETFOCUS || m.Msg == WM_ERASEBKGND || m.Msg == WM_SIZE))
            Add("base " + Hex(m.Msg) + " " + Hex(m.WParam) + " " + Hex(static_cast<std::uintptr_t>(m.LParam)));
        TBase::BaseWndProc(m);
    }
    void TextChanged() override
    {
        Add("TextChanged");
        TBase::TextChanged();
    }
    bool DialogChar(char32_t key, TShiftState shift, const std::u32string& keyText) override
    {
        // Logs the key as a character, adds " alt" when Alt is held and " text" when the key text
        // is that same single character. It accepts when AcceptDialogChar is set or the base
        // accepts.
        Add("DialogChar " + std::string(1, static_cast<char>(key)) + (shift.Contains(ssAlt) ? " alt" : "") +
            (keyText == std::u32string(1, key) ? " text" : ""));
        return AcceptDialogChar || TBase::DialogChar(key, shift, keyText);
    }
    void FontChanged() override
    {
        Add("FontChanged");
        TBase::FontChanged();
    }
    void ParentFontChanged() override
    {
        Add("ParentFontChanged");
        TBase::ParentFontChanged();
    }
    void ColorChanged() override
    {
        Add("ColorChanged");
        TBase::ColorChanged();
    }
    void ParentColorChanged() override
    {
        Add("ParentColorChanged");
        TBase::ParentColorChanged();
    }
    bool HintShow(THintInfo& info) override
    {
        // The base runs first, so the log shows the hint text as the base left it. A true answer
        // from either side cancels the hint.
        const bool cancelled = TBase::HintShow(info);
        Add("HintShow " + info.HintStr);
        return cancelled || CancelHint;
    }
    void MouseEnter(TWinControlCore* control) override
    {
        Add("MouseEnter");
        TBase::MouseEnter(control);
    }
    void MouseLeave(TWinControlCore* control) override
    {
        Add("MouseLeave");
        TBase::MouseLeave(control);
    }
    void Resized() override
    {
        Add("Resized");
        TBase::Resized();
    }
    void AdjustDialogCodes(TDialogCodeSet& codes) override
    {
        // Additions are made before the base sees the set.
        codes += CodesToAdd;
        if (!KeepNativeCodes)
            codes.Exclude(dgcNative);
        TBase::AdjustDialogCodes(codes);
    }
    bool EraseBackground(TCanvas& canvas, LPARAM param) override
    {
        if (EraseColor == clNone)
            return TBase::EraseBackground(canvas, param);
        canvas.Brush().SetColor(EraseColor);
        canvas.FillRect(this->ClientRect());
        // Answering true reports the background as erased.
        return true;
    }
    void ChildListChanging(TWinControlCore* control, bool inserting) override
    {
        // inside tells whether the child is already parented to this probe when the notification
        // arrives, which shows whether the call came before or after the change.
        const bool inside = control->Widget()->parentWidget() == this;
        Add(std::string("Changing ") + (inserting ? "insert" : "remove") + (inside ? " inside" : " outside"));
        TBase::ChildListChanging(control, inserting);
    }
    void ChildListChanged(TWinControlCore* control, bool inserting) override
    {
        const bool inside = control->Widget()->parentWidget() == this;
        Add(std::string("Changed ") + (inserting ? "insert" : "remove") + (inside ? " inside" : " outside"));
        TBase::ChildListChanged(control, inserting);
    }
    void enterEvent(QEnterEvent* e) override
    {
        Add("qt enter");
        TBase::enterEvent(e);
    }
    void leaveEvent(QEvent* e) override
    {
        Add("qt leave");
        TBase::leaveEvent(e);
    }
};

using ControlProbe = Probe<TExExCustomControl>;
using MemoProbe = Probe<TExExCustomMemo>;
using FormProbe = Probe<TExExForm>;

bool Contains(const V& log, const std::string& entry)
{
    // Looks for the entry anywhere in the log, for checks that do not depend on order.
    return std::find(log.begin(), log.end(), entry) != log.end();
}

} // namespace

TEST(ExtensionBases, ChildListOperationsComeBeforeAndAfterTheChange)
{
    V log;
    ControlProbe parent(log, "parent");
    {
        TWinControl child(nullptr);
        parent.InsertControl(&child);
        // An insert is announced while the child is still outside and confirmed once it is inside;
        // removal is the reverse.
        EXPECT_EQ(log, (V{"parent: Changing insert outside", "parent: Changed insert inside"}));
        EXPECT_TRUE(child.isVisibleTo(&parent));
        log.clear();
        parent.RemoveControl(&child);
        EXPECT_EQ(log, (V{"parent: Changing remove inside", "parent: Changed remove outside"}));
        log.clear();
        child.SetParent(&parent);
        // Re-parenting the child directly and clearing the log afterwards leaves only its
        // destruction at the end of the block to be logged.
        log.clear();
    } // a control that is destroyed leaves its parent the same way
    EXPECT_EQ(log, (V{"parent: Changing remove inside", "parent: Changed remove outside"}));
}

TEST(ExtensionBases, MovingAChildTellsBothParentsInOrder)
{
    V log;
    ControlProbe first(log, "first");
    ControlProbe second(log, "second");
    TWinControl child(nullptr);
    child.SetParent(&first);
    log.clear();
    child.SetParent(&second);
    // The old parent finishes both removal notifications before the new parent hears of the
    // insert.
    EXPECT_EQ(log, (V{"first: Changing remove inside", "first: Changed remove outside",
                      "second: Changing insert outside", "second: Changed insert inside"}));
}

TEST(ExtensionBases, MouseEnterFiresItsEventBeforeTheBaseAndLeaveAfter)
{
    V log;
    ControlProbe c(log);
    std::vector<bool> insideSeen;
    c.OnMouseEnter = [&](TObject* sender) {
        EXPECT_EQ(sender, &c);
        log.push_back("OnMouseEnter");
        // Records MouseInside as each event sees it: already true when entering, already false
        // when leaving.
        insideSeen.push_back(c.MouseInside());
    };
    c.OnMouseLeave = [&](TObject*) {
        log.push_back("OnMouseLeave");
        insideSeen.push_back(c.MouseInside());
    };
    EXPECT_FALSE(c.MouseInside());
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(&c, &enter);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&c, &leave);
    // On entering, the operation and OnMouseEnter both run before the base's enterEvent. On
    // leaving, the base's leaveEvent runs before OnMouseLeave.
    EXPECT_EQ(log, (V{"probe: MouseEnter", "OnMouseEnter", "probe: qt enter", "probe: MouseLeave", "probe: qt leave",
                      "OnMouseLeave"}));
    EXPECT_EQ(insideSeen, (std::vector<bool>{true, false}));
    // Hiding does not reset it.
    QCoreApplication::sendEvent(&c, &enter);
    c.hide();
    EXPECT_TRUE(c.MouseInside());
}

TEST(ExtensionBases, NotificationsReachTheBaseWithTheirParameters)
{
    V log;
    ControlProbe c(log);
    c.LogBase = true;
    THintInfo hint;
    const auto hintAddress = reinterpret_cast<LPARAM>(&hint);
    TWinControl other(nullptr);
    // The pointer is taken through TWinControlCore*, so its value is that of the base subobject.
    const auto otherAddress = reinterpret_cast<WPARAM>(static_cast<TWinControlCore*>(&other));
    struct Case {
        UINT Msg;
        WPARAM WParam;
        LPARAM LParam;
        LPARAM BaseLParam; // what the base class gets
    };
    // Each message is sent with its parameters, and the base must log the same ones except where
    // BaseLParam differs.
    const std::vector<Case> cases = {
        {CM_TEXTCHANGED, 0, 0, 0},
        {CM_FONTCHANGED, 0, 0, 0},
        {CM_PARENTCOLORCHANGED, 0, 0, 0},
        {CM_MOUSEENTER, 0, 0x1234, 0x1234},
        {CM_FOCUSCHANGED, 0, 0x5678, 0x5678},
        {CM_HINTSHOW, 0, hintAddress, hintAddress},
        {CM_HITTEST, 0, MakeLParam(-3, 7), MakeLParam(-3, 7)},
        {CM_SHOWHINTCHANGED, 0, 0, 0},
        {CM_CONTROLLISTCHANGE, otherAddress, 1, 1},
        {CM_CONTROLCHANGE, otherAddress, 0, 0},
        // Only the Shift, Ctrl and Alt bits of the key data survive.
        {CM_DIALOGCHAR, 'x', 0x20000001, 0x20000000},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(Hex(k.Msg));
        log.clear();
        c.Perform(k.Msg, k.WParam, k.LParam);
        const std::string expected = "probe: base " + Hex(k.Msg) + " " + Hex(k.WParam) + " " +
                                     Hex(static_cast<std::uintptr_t>(k.BaseLParam));
        // Checked with Contains rather than equality, since one message can lead to others that
        // are logged too.
        EXPECT_TRUE(Contains(log, expected)) << ::testing::PrintToString(log);
    }
    // The subclassing query is answered here and answers 0.
    log.clear();
    EXPECT_EQ(c.Perform(CM_SUBCLASSQUERY), 0);
    EXPECT_TRUE(log.empty());
}

TEST(ExtensionBases, SizeReachesTheBaseFirstThenResized)
{
    V log;
    ControlProbe c(log);
    c.LogBase = true;
    c.OnResize = [&](TObject*) { log.push_back("OnResize"); };
    c.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&c));
    log.clear();
    c.resize(150, 70);
    ASSERT_GE(log.size(), 3u);
    // WM_SIZE is 5. The prefix covers the message and a WParam of 0 but not the LParam with the
    // new size. The base hears first, then OnResize runs, then Resized.
    EXPECT_EQ(log[0].substr(0, 15), "probe: base 5 0");
    EXPECT_EQ(log[1], "OnResize");
    EXPECT_EQ(log[2], "probe: Resized");
}

TEST(ExtensionBases, AnOverrideThatSkipsTheInheritedOperationSuppressesTheBase)
{
    class Deaf : public TExExCustomControl {
    public:
        Deaf() : TExExCustomControl(nullptr) {}
        int Entered = 0;

    protected:
        // Because this override does nothing, WM_SETFOCUS never reaches DoEnter. The second class
        // keeps it and gets one DoEnter.
        void FocusReceived(QWidget*) override {} // the base never hears of the focus
        void DoEnter() override { ++Entered; }
    };
    Deaf c;
    c.Perform(WM_SETFOCUS);
    EXPECT_EQ(c.Entered, 0);

    class Hearing : public TExExCustomControl {
    public:
        Hearing() : TExExCustomControl(nullptr) {}
        int Entered = 0;

    protected:
        void DoEnter() override { ++Entered; }
    };
    Hearing h;
    h.Perform(WM_SETFOCUS);
    EXPECT_EQ(h.Entered, 1);
}

TEST(ExtensionBases, ParentFontAndColourArriveBeforeTheControlsOwnChange)
{
    V log;
    ControlProbe parent(log, "parent");
    ControlProbe child(log, "child");
    ControlProbe styled(log, "styled");
    child.SetParent(&parent);
    styled.SetParent(&parent);
    QFont own = styled.font();
    own.setItalic(true);
    // styled gets a font of its own, so it receives no ParentFontChanged when the parent's font
    // grows.
    styled.setFont(own);
    int parentColorEvents = 0;
    child.OnParentColorChange = [&](TObject* sender) {
        EXPECT_EQ(sender, &child);
        ++parentColorEvents;
    };

    log.clear();
    QFont bigger = parent.font();
    bigger.setPointSize(bigger.pointSize() + 4);
    parent.setFont(bigger);
    EXPECT_TRUE(Contains(log, "parent: FontChanged"));
    const auto at = [&](const std::string& e) { return std::find(log.begin(), log.end(), e) - log.begin(); };
    ASSERT_TRUE(Contains(log, "child: ParentFontChanged"));
    // The child hears of the parent's change first, then of the change to its own font.
    EXPECT_LT(at("child: ParentFontChanged"), at("child: FontChanged"));
    // A control with a font of its own takes the change as its own.
    EXPECT_FALSE(Contains(log, "styled: ParentFontChanged"));

    log.clear();
    parent.SetColor(clYellow);
    EXPECT_TRUE(Contains(log, "parent: ColorChanged"));
    ASSERT_TRUE(Contains(log, "child: ParentColorChanged"));
    EXPECT_LT(at("child: ParentColorChanged"), at("child: ColorChanged"));
    // OnParentColorChange fires once for the one colour change of the parent.
    EXPECT_EQ(parentColorEvents, 1);
    EXPECT_EQ(child.Color(), clYellow); // the child shows its parent's colour
    child.SetColor(clRed);
    EXPECT_EQ(child.Color(), clRed);
}

TEST(ExtensionBases, TheHintColourRuleAsksTheNearestAncestorWithAColour)
{
    // Read once, since the "none set" and clNone cases expect the application's colour as it is.
    const TColor appColor = Application()->HintColor;
    struct Case {
        const char* Name;
        TColor Grandparent, Parent, Child;
        TColor Expected;
    };
    // Each case chains grandparent, parent and child probes and sends CM_HINTSHOW to the child.
    // clDefault passes the question up, a colour answers it, and clNone on the child or on the
    // nearest ancestor with a value gives the application's colour.
    const std::vector<Case> cases = {
        {"own colour", clDefault, clDefault, clRed, clRed},
        {"parent decides", clDefault, clLime, clDefault, clLime},
        {"grandparent decides", clBlue, clDefault, clDefault, clBlue},
        {"nearest wins", clBlue, clLime, clDefault, clLime},
        {"none set", clDefault, clDefault, clDefault, appColor},
        {"clNone takes the application's even under a coloured parent", clBlue, clLime, clNone, appColor},
        {"a parent with clNone answers the application's", clBlue, clNone, clDefault, appColor},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.Name);
        V log;
        ControlProbe grandparent(log, "g");
        ControlProbe parent(log, "p");
        ControlProbe child(log, "c");
        parent.SetParent(&grandparent);
        child.SetParent(&parent);
        grandparent.SetHintColor(k.Grandparent);
        parent.SetHintColor(k.Parent);
        child.SetHintColor(k.Child);
        THintInfo info;
        // No case expects clFuchsia, so a rule that left the record unchanged would show up.
        info.HintColor = clFuchsia; // what the record came with
        if (k.Child == clDefault && k.Parent == clDefault && k.Grandparent == clDefault)
            info.HintColor = appColor;
        child.Perform(CM_HINTSHOW, 0, reinterpret_cast<LPARAM>(&info));
        EXPECT_EQ(info.HintColor, k.Expected);
    }
}

TEST(ExtensionBases, ADefaultHintColourUnderAPlainParentKeepsTheLibrarysColour)
{
    V log;
    TWinControl plain(nullptr);
    ControlProbe child(log);
    child.SetParent(&plain);
    THintInfo info;
    info.HintColor = clInfoBk;
    // The plain TWinControl parent adds no colour, so the record keeps clInfoBk and the message
    // answers 0.
    EXPECT_EQ(child.Perform(CM_HINTSHOW, 0, reinterpret_cast<LPARAM>(&info)), 0);
    EXPECT_EQ(info.HintColor, clInfoBk);
}

TEST(ExtensionBases, AToolTipBecomesHintShowWithTheShortHint)
{
    V log;
    ControlProbe c(log);
    c.SetHintColor(clLime);
    c.SetHint("short|the long part");
    c.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&c));
    log.clear();
    // Sent directly as a tooltip event at (10, 10) inside the probe, once it is exposed.
    QHelpEvent help(QEvent::ToolTip, QPoint(10, 10), c.mapToGlobal(QPoint(10, 10)));
    QCoreApplication::sendEvent(&c, &help);
    // Only the text before "|" reaches HintShow and the shown tooltip. The tooltip palette takes
    // the control's hint colour.
    EXPECT_EQ(log, (V{"probe: HintShow short"}));
    EXPECT_EQ(QToolTip::text(), "short");
    EXPECT_EQ(QToolTip::palette().color(QPalette::ToolTipBase), ToQColor(clLime));

    // A HintShow that answers true cancels the hint.
    QToolTip::hideText();
    ASSERT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }));
    c.CancelHint = true;
    QCoreApplication::sendEvent(&c, &help);
    // Gives a tooltip that was not cancelled time to appear, before checking that none did.
    QTest::qWait(20);
    EXPECT_FALSE(QToolTip::isVisible());
}

TEST(ExtensionBases, DialogCodesAreKeptOrReplacedAsAWhole)
{
    V log;
    MemoProbe memo(log);
    // The codes a memo reports when no override changes them.
    const LRESULT native = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS | DLGC_WANTALLKEYS;
    EXPECT_EQ(memo.Perform(WM_GETDLGCODE), native);
    memo.CodesToAdd = {dgcWantTab};
    EXPECT_EQ(memo.Perform(WM_GETDLGCODE), native); // dgcNative kept: nothing changes
    memo.KeepNativeCodes = false;
    // Without dgcNative, the set is turned into a result: the native flags plus DLGC_WANTTAB.
    EXPECT_EQ(memo.Perform(WM_GETDLGCODE), native | DLGC_WANTTAB);
    memo.CodesToAdd = {};
    EXPECT_EQ(memo.Perform(WM_GETDLGCODE), native);

    struct Case {
        LRESULT Result;
        TDialogCodeSet Codes;
    };
    // Each result decodes to a set. Encoding that set with dgcNative added gives the result back
    // without DLGC_STATIC and 0x20, which lie outside the six codes, so dgcNative adds no bit of
    // its own.
    const std::vector<Case> cases = {
        {0, {}},
        {DLGC_WANTALLKEYS | DLGC_WANTTAB, {dgcWantAllKeys, dgcWantTab}},
        {DLGC_BUTTON | DLGC_STATIC | 0x20, {dgcButton}}, // bits outside the six are dropped
        {DLGC_WANTARROWS | DLGC_WANTCHARS | DLGC_HASSETSEL, {dgcWantArrows, dgcWantChars, dgcHasSetSel}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.Result);
        EXPECT_EQ(DialogCodesFromResult(k.Result), k.Codes);
        EXPECT_EQ(DialogCodesToResult(k.Codes + TDialogCodeSet{dgcNative}), k.Result & ~LRESULT(DLGC_STATIC | 0x20));
    }
}

TEST(ExtensionBases, AControlThatWantsTabKeepsItAndOneThatDoesNotPassesTheFocusOn)
{
    V log;
    TCustomForm form(nullptr);
    auto* memo = new MemoProbe(log, "memo", &form);
    auto* next = new MemoProbe(log, "next", &form);
    // Both memos are children of the form; next is moved to y = 80 so the two do not overlap.
    next->move(0, 80);
    form.resize(200, 200);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    QApplication::setActiveWindow(&form);
    memo->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return memo->hasFocus(); }));

    // With the native codes, Tab moves the focus to the next memo and inserts nothing.
    QTest::keyClick(memo, Qt::Key_Tab);
    EXPECT_TRUE(QTest::qWaitFor([&] { return next->hasFocus(); }));
    EXPECT_EQ(memo->toPlainText(), "");

    memo->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return memo->hasFocus(); }));
    // Adding dgcWantTab and dropping dgcNative makes the memo keep Tab and insert a tab character.
    memo->CodesToAdd = {dgcWantTab};
    memo->KeepNativeCodes = false;
    QTest::keyClick(memo, Qt::Key_Tab);
    EXPECT_TRUE(memo->hasFocus());
    EXPECT_EQ(memo->toPlainText(), "\t");
}

TEST(ExtensionBases, AltCharactersReachDialogCharThroughTheForm)
{
    V log;
    FormProbe form(log, "form");
    auto* target = new ControlProbe(log, "target", &form);
    auto* editor = new MemoProbe(log, "editor", &form);
    editor->move(0, 70);
    form.resize(200, 200);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    QApplication::setActiveWindow(&form);
    editor->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return editor->hasFocus(); }));
    // The focused editor does not accept the Alt+F character. target, made to accept, is the one
    // expected to receive it through the form.
    target->AcceptDialogChar = true;
    log.clear();
    QTest::keyClick(editor, Qt::Key_F, Qt::AltModifier);
    EXPECT_TRUE(Contains(log, "target: DialogChar f alt text")) << ::testing::PrintToString(log);
    // The first control that accepts ends the search.
    EXPECT_FALSE(Contains(log, "editor: DialogChar f alt text"));
}

TEST(ExtensionBases, TheFormInitialisesItsUiStateAndShowsCuesOnDialogKeys)
{
    V log;
    FormProbe form(log, "form");
    std::vector<WPARAM> states;
    // Wraps the form's window procedure to record the WParam of each WM_CHANGEUISTATE and passes
    // every message on.
    const TWndMethod previous = form.WindowProc;
    form.WindowProc = [&](TMessage& m) {
        if (m.Msg == WM_CHANGEUISTATE)
            states.push_back(m.WParam);
        previous(m);
    };
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    // Showing the form sends exactly one UIS_INITIALIZE.
    EXPECT_EQ(states, (std::vector<WPARAM>{UIS_INITIALIZE}));
    states.clear();
    // Tab clears the hidden-focus flag, Alt clears hidden focus and hidden accelerators, and a
    // plain letter sends no change. The action is in the low word of WParam and the flags in the
    // high word.
    form.Perform(CM_DIALOGKEY, VK_TAB);
    form.Perform(CM_DIALOGKEY, VK_MENU);
    form.Perform(CM_DIALOGKEY, 'A');
    EXPECT_EQ(states, (std::vector<WPARAM>{UIS_CLEAR | (UISF_HIDEFOCUS << 16),
                                           UIS_CLEAR | ((UISF_HIDEFOCUS | UISF_HIDEACCEL) << 16)}));
    // The lambda refers to states, which is destroyed before form, so the old procedure is put
    // back first.
    form.WindowProc = previous;
}

TEST(ExtensionBases, EraseBackgroundPaintsOnTheRealPainter)
{
    V log;
    ControlProbe c(log);
    c.EraseColor = clBlue;
    // grab runs a real paint, so the blue fill from EraseBackground shows in the middle of the 100
    // by 60 probe.
    const QImage image = c.grab().toImage();
    EXPECT_EQ(image.pixelColor(50, 30), QColor(0, 0, 255));
}

TEST(ExtensionBases, KeyDataCarriesOnlyShiftCtrlAndAlt)
{
    struct Case {
        TShiftState Shift;
        LPARAM Data;
    };
    // Shift is 0x08000000, Ctrl 0x10000000 and Alt 0x20000000, and all three give their sum,
    // 0x38000000. Mouse-button and double-click states add nothing.
    const std::vector<Case> cases = {
        {{}, 0},
        {{ssShift}, 0x08000000},
        {{ssCtrl}, 0x10000000},
        {{ssAlt}, 0x20000000},
        {{ssShift, ssCtrl, ssAlt, ssLeft, ssDouble}, 0x38000000},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.Data);
        EXPECT_EQ(KeyDataFromShift(k.Shift), k.Data);
    }
}

namespace {

// A control whose class asks not to be subclassed.
class TMarkedControl : public TExExCustomControl, public INoSubclassMarker {
public:
    using TExExCustomControl::TExExCustomControl;
};

template <class TBase>
std::unique_ptr<TWinControlCore> MakeControl()
{
    // Builds a base with no owner and no parent, for the table below.
    return std::make_unique<TBase>(nullptr, nullptr);
}

} // namespace

TEST(ExtensionBases, TheSubclassingQueryAnswersZeroForEveryBaseAndOneOnlyForAMarkedClass)
{
    // Every extension base, built fresh, must answer 0; a class that also derives from
    // INoSubclassMarker answers 1.
    const std::vector<std::pair<std::string, std::function<std::unique_ptr<TWinControlCore>()>>> bases = {
        {"TExExWinControl", MakeControl<TExExWinControl>},
        {"TExExCustomControl", MakeControl<TExExCustomControl>},
        {"TExExGraphicControl", MakeControl<TExExGraphicControl>},
        {"TExExCustomPanel", MakeControl<TExExCustomPanel>},
        {"TExExForm", MakeControl<TExExForm>},
        {"TExExCustomMaskEdit", MakeControl<TExExCustomMaskEdit>},
        {"TExExCustomMemo", MakeControl<TExExCustomMemo>},
        {"TExExCustomComboBox", MakeControl<TExExCustomComboBox>},
        {"TExExCustomListBox", MakeControl<TExExCustomListBox>},
        {"TExExPageControl", MakeControl<TExExPageControl>},
        {"TExExStatusBar", MakeControl<TExExStatusBar>},
    };
    for (const auto& [name, make] : bases) {
        SCOPED_TRACE(name);
        // Each control is destroyed at the end of its own full expression.
        EXPECT_EQ(make()->Perform(CM_SUBCLASSQUERY), 0);
    }
    TMarkedControl marked(nullptr);
    EXPECT_EQ(marked.Perform(CM_SUBCLASSQUERY), 1);

    // The handler answers it: the base class never sees the query.
    V log;
    ControlProbe probe(log);
    probe.LogBase = true;
    EXPECT_EQ(probe.Perform(CM_SUBCLASSQUERY), 0);
    EXPECT_EQ(log, V{});
}

TEST(ClipboardFilter, ACommandOutsideTheSetIsSwallowed)
{
    V log;
    MemoProbe memo(log);
    memo.SetText("abc");
    QGuiApplication::clipboard()->setText("pasted");
    // Every clipboard command except paste stays allowed.
    memo.SetClipboardCommands(AllClipboardCommands - TExClipboardCommands{caPaste});
    memo.selectAll();
    // A swallowed command answers 1 and leaves the text as it was.
    EXPECT_EQ(memo.Perform(WM_PASTE), 1);
    EXPECT_EQ(memo.Text(), "abc");
    // Keys and the context menu take the same way.
    QTest::keyClick(&memo, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(memo.Text(), "abc");
    const std::unique_ptr<QMenu> menu = memo.CreateEditMenu(QPoint(1, 1));
    // Triggers the paste entry of the memo's own edit menu, found by its object name.
    for (QAction* a : menu->actions())
        if (a->objectName() == "edit-paste")
            a->trigger();
    EXPECT_EQ(memo.Text(), "abc");

    // With paste allowed again, Ctrl+V replaces the selected text with the clipboard text.
    memo.SetClipboardCommands(AllClipboardCommands);
    memo.selectAll();
    QTest::keyClick(&memo, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(memo.Text(), "pasted");
}

TEST(ClipboardFilter, EveryCommandHasItsMessage)
{
    V log;
    MemoProbe memo(log);
    struct Case {
        UINT Msg;
        TExClipboardCommand Command;
    };
    // WM_UNDO and EM_UNDO both map to caUndo.
    const std::vector<Case> cases = {
        {WM_COPY, caCopy}, {WM_CUT, caCut}, {WM_PASTE, caPaste}, {WM_CLEAR, caClear}, {WM_UNDO, caUndo}, {EM_UNDO, caUndo},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.Msg);
        memo.SetText("one two");
        QGuiApplication::clipboard()->setText("clip");
        memo.selectAll();
        // Only the command under test is forbidden, so it alone must be swallowed, leaving both
        // text and clipboard unchanged.
        memo.SetClipboardCommands(AllClipboardCommands - TExClipboardCommands{k.Command});
        EXPECT_EQ(memo.Perform(k.Msg), 1);
        EXPECT_EQ(memo.Text(), "one two");
        EXPECT_EQ(QGuiApplication::clipboard()->text(), "clip");
    }
    memo.SetClipboardCommands(AllClipboardCommands);
    memo.selectAll();
    // With every command allowed, cut moves the text to the clipboard and undo brings it back.
    memo.Perform(WM_CUT);
    EXPECT_EQ(memo.Text(), "");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "one two");
    memo.Perform(WM_UNDO);
    EXPECT_EQ(memo.Text(), "one two");
}
