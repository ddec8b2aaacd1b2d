/*
 * Stores each child control's align and anchors as dynamic widget properties and keeps, for each
 * parent, a hidden engine object that lays out the aligned children. The engine filters the
 * parent's own events. A resize first moves anchored alNone children by the size change and then
 * realigns, and removing a child drops its anchor record. A watcher object on each aligned or
 * anchored control filters that control's move, resize, visibility and reparent events and asks
 * the engine of its current parent to realign, creating the engine if needed. Disable and enable
 * calls are counted on the engine, and a realign does nothing while that count is above zero or
 * while a layout pass is running.
 */
#include "Platform/controls/AlignLayout.h"

#include "Platform/core/Application.h"
#include "Platform/core/ChildObjects.h"

#include <QChildEvent>
#include <QEvent>
#include <QLayout>
#include <QResizeEvent>
#include <QVariant>
#include <algorithm>
#include <map>

namespace {

// Names of the dynamic properties that hold a widget's align as an int and its anchors as the
// set's bits; a widget without the property reads as alNone or DefaultAnchors.
constexpr const char* AlignProperty = "zentuAlign";
constexpr const char* AnchorsProperty = "zentuAnchors";

// Multiplies, then divides rounding to the nearest.
int MulDivRound(int value, int numerator, int denominator)
{
    // A zero denominator leaves the value as it is, so a centre-anchored child of a parent that
    // had zero width is not divided by zero.
    if (denominator == 0)
        return value;
    // The product is taken in 64 bits so that value times numerator cannot overflow int.
    const long long product = static_cast<long long>(value) * numerator;
    // Half the denominator, with the product's sign, rounds the halfway case away from zero:
    // MulDivRound(5, 3, 2) is (15 + 1) / 2 = 8, and MulDivRound(-5, 3, 2) is (-15 - 1) / 2 = -8.
    const long long half = (product >= 0 ? denominator : -denominator) / 2;
    return static_cast<int>((product + half) / denominator);
}

// Lives as a child object of a parent with aligned children and watches the parent and them.
class TAlignEngine : public QObject {
public:
    // The engine is a QObject child of the parent, so it is deleted with it, and it filters the
    // parent's own events.
    explicit TAlignEngine(QWidget* parent) : QObject(parent), FParent(parent)
    {
        setObjectName(QStringLiteral("zentuAlignEngine"));
        parent->installEventFilter(this);
    }

    // Looks for an existing engine among the parent's child objects without creating one; queries
    // and EnableAlign use it so they attach nothing.
    static TAlignEngine* Find(const QWidget* parent)
    {
        return FindChildObject<TAlignEngine>(parent);
    }
    // Creates the engine on first use; since only this function constructs one, a parent gets at
    // most one engine.
    static TAlignEngine& Of(QWidget* parent)
    {
        if (TAlignEngine* engine = Find(parent))
            return *engine;
        return *new TAlignEngine(parent); // owned by the parent as its child object
    }

    // Nesting count kept by DisableAlign and EnableAlign; while it is above zero Realign does
    // nothing.
    int DisableCount = 0;

    // Drops the stored origin of an anchored child, so the next parent resize takes the child's
    // geometry at that moment as its new reference.
    void ForgetAnchorRules(QObject* child) { FAnchorRules.erase(child); }

    // FAligning guards against reentry: the setGeometry calls in Layout raise Move and Resize
    // events that the watchers turn back into Realign on this engine. The flag is also cleared
    // when Layout throws, so later realigns are not blocked.
    void Realign()
    {
        if (DisableCount > 0 || FAligning)
            return;
        FAligning = true;
        try {
            Layout();
        } catch (...) {
            FAligning = false;
            throw;
        }
        FAligning = false;
    }

protected:
    // Returns false for every event, so the parent still handles each event itself after the
    // engine has reacted.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == FParent) {
            switch (event->type()) {
            case QEvent::Resize:
                // Anchors are applied before the aligned layout because they need the old size
                // from the event; anchored children are alNone, so Layout does not move them
                // afterwards.
                ApplyAnchors(static_cast<QResizeEvent*>(event)->oldSize(), FParent->size());
                Realign();
                break;
            case QEvent::ChildRemoved:
                // The record is erased by pointer as the child leaves, so no entry is kept for an
                // object that may be destroyed.
                FAnchorRules.erase(static_cast<QChildEvent*>(event)->child());
                Realign();
                break;
            case QEvent::Show:
            case QEvent::ContentsRectChange:
                Realign();
                break;
            default:
                break;
            }
            return false;
        }
        return false;
    }

private:
    // Where an anchored child stood against a parent size, and where it was put last.
    struct TAnchorRule {
        // The parent size when Origin was taken. Distances are measured against it rather than
        // against the last size, so repeated resizes do not add up rounding.
        QSize ParentSize;
        QRect Origin;
        // The geometry the engine last gave the child. If the child's geometry differs at the next
        // resize, it was placed by someone else and a new origin is taken.
        QRect Placed;
    };

    // Skips the first resize, where oldSize is invalid, and a resize that does not change the
    // size. Windows, aligned children, children managed by a Qt layout and children with the
    // default anchors keep their place.
    void ApplyAnchors(QSize oldSize, QSize newSize)
    {
        if (!oldSize.isValid() || oldSize == newSize)
            return;
        for (QObject* object : FParent->children()) {
            auto* w = qobject_cast<QWidget*>(object);
            if (!w || w->isWindow() || AlignOf(w) != TAlign::alNone ||
                (FParent->layout() && FParent->layout()->indexOf(w) >= 0))
                continue;
            const TAnchors anchors = AnchorsOf(w);
            if (anchors == DefaultAnchors)
                continue;
            auto it = FAnchorRules.find(w);
            // why: a child its owner placed since the last resize keeps its new distances.
            if (it == FAnchorRules.end() || it->second.Placed != w->geometry())
                it = FAnchorRules.insert_or_assign(w, TAnchorRule{oldSize, w->geometry(), {}}).first;
            const TAnchorRule& rule = it->second;
            // Both axes start from the origin rectangle, and each Stretch call rewrites only the
            // position and size of its own axis.
            QRect r = rule.Origin;
            Stretch(anchors.Contains(akLeft), anchors.Contains(akRight), rule.Origin.left(), rule.Origin.width(),
                    rule.ParentSize.width(), newSize.width(), r, true);
            Stretch(anchors.Contains(akTop), anchors.Contains(akBottom), rule.Origin.top(), rule.Origin.height(),
                    rule.ParentSize.height(), newSize.height(), r, false);
            // The geometry is read back after setGeometry because the widget may clamp it to its
            // minimum or maximum size; storing the requested rectangle would make the next resize
            // see a foreign move.
            w->setGeometry(r);
            it->second.Placed = w->geometry();
        }
    }

    // Handles one axis. With both edges anchored, the size grows by the parent's change but not
    // below zero. With only the far edge, the position shifts by that change. With neither edge,
    // the centre scales in proportion. With only the near edge, nothing changes. Example with
    // neither edge: left 100 and width 40 in a parent grown from 400 to 600 put the centre at 120
    // * 600 / 400 = 180, so the new left is 160.
    static void Stretch(bool nearEdge, bool farEdge, int pos, int size, int oldParent, int newParent, QRect& r,
                        bool horizontal)
    {
        const int delta = newParent - oldParent;
        if (nearEdge && farEdge) {
            size = std::max(0, size + delta);
        } else if (farEdge) {
            pos += delta;
        } else if (!nearEdge) {
            pos = MulDivRound(pos + size / 2, newParent, oldParent) - size / 2;
        }
        if (horizontal) {
            r.moveLeft(pos);
            r.setWidth(size);
        } else {
            r.moveTop(pos);
            r.setHeight(size);
        }
    }

    // Shares out the client rectangle in the fixed order top, bottom, left, right, client. Each
    // edge-aligned child takes a strip and shrinks the rectangle, so top and bottom strips span
    // the full width, and left and right strips only the height left between them. Hidden
    // children, windows and children managed by a Qt layout take no room.
    void Layout()
    {
        TRect rect = AlignClientRect(FParent);
        std::vector<QWidget*> children;
        for (QObject* object : FParent->children()) {
            auto* w = qobject_cast<QWidget*>(object);
            // why: a child that the parent's layout manages is placed by that layout alone.
            if (w && !w->isWindow() && !w->isHidden() && !(FParent->layout() && FParent->layout()->indexOf(w) >= 0))
                children.push_back(w);
        }
        for (TAlign align : {TAlign::alTop, TAlign::alBottom, TAlign::alLeft, TAlign::alRight, TAlign::alClient}) {
            std::vector<QWidget*> list;
            std::copy_if(children.begin(), children.end(), std::back_inserter(list),
                         [align](QWidget* w) { return AlignOf(w) == align; });
            // The one nearest its edge goes first; ties keep the child order.
            std::stable_sort(list.begin(), list.end(), [align](QWidget* a, QWidget* b) {
                const QRect ra = a->geometry();
                const QRect rb = b->geometry();
                switch (align) {
                case TAlign::alTop: return ra.top() < rb.top();
                // Bottom children compare by bottom coordinate, greatest first, so the lowest
                // child is placed against the bottom edge first.
                case TAlign::alBottom: return ra.top() + ra.height() > rb.top() + rb.height();
                case TAlign::alLeft: return ra.left() < rb.left();
                case TAlign::alRight: return ra.left() + ra.width() > rb.left() + rb.width();
                // alClient children keep their child order. Place does not shrink the rectangle
                // for them, so several alClient children all get the same remaining area and
                // overlap.
                default: return false;
                }
            });
            for (QWidget* w : list)
                Place(w, align, rect);
        }
    }

    // When the strips already exceed the parent, the width or height passed on is clamped to zero,
    // though the rectangle's own edges may cross.
    static void Place(QWidget* w, TAlign align, TRect& rect)
    {
        const int width = std::max(0, rect.Width());
        const int height = std::max(0, rect.Height());
        switch (align) {
        case TAlign::alTop:
            w->setGeometry(rect.Left, rect.Top, width, w->height());
            // The rectangle advances by the height the widget actually took, which can differ from
            // the height asked for when the widget has size constraints.
            rect.Top += w->height();
            break;
        case TAlign::alBottom:
            w->setGeometry(rect.Left, rect.Bottom - w->height(), width, w->height());
            rect.Bottom -= w->height();
            break;
        case TAlign::alLeft:
            w->setGeometry(rect.Left, rect.Top, w->width(), height);
            rect.Left += w->width();
            break;
        case TAlign::alRight:
            w->setGeometry(rect.Right - w->width(), rect.Top, w->width(), height);
            rect.Right -= w->width();
            break;
        case TAlign::alClient:
            w->setGeometry(rect.Left, rect.Top, width, height);
            break;
        default:
            break;
        }
    }

    QWidget* FParent;
    bool FAligning = false;
    // Keyed by the child object; an entry is removed when the child leaves the parent or its
    // anchors are set again.
    std::map<QObject*, TAnchorRule> FAnchorRules;
};

// Lives as a child object of an aligned control and tells its parent's engine of the changes
// that move it in the layout, wherever the control goes.
class TAlignWatcher : public QObject {
public:
    // The watcher is a child object of the control itself, so it follows the control into any
    // parent and is deleted with it.
    explicit TAlignWatcher(QWidget* control) : QObject(control), FControl(control)
    {
        setObjectName(QStringLiteral("zentuAlignWatcher"));
        control->installEventFilter(this);
    }

    // Creates at most one watcher per control; SetAlign and SetAnchors call this on every change.
    static void Ensure(QWidget* control)
    {
        if (!FindChildObject<TAlignWatcher>(control))
            new TAlignWatcher(control); // owned by the control as its child object
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != FControl)
            return false;
        switch (event->type()) {
        // On ParentChange only the new parent is realigned; the old parent learns of the removal
        // through its engine's ChildRemoved handling.
        case QEvent::ParentChange:
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::ShowToParent:
        case QEvent::HideToParent:
            // A top-level window takes part in no parent's alignment, so nothing is realigned for
            // it.
            if (QWidget* parent = FControl->parentWidget(); parent && !FControl->isWindow())
                TAlignEngine::Of(parent).Realign();
            break;
        default:
            break;
        }
        return false;
    }

private:
    QWidget* FControl;
};

} // namespace

// A null widget, or one never given an align, reads as alNone.
TAlign AlignOf(const QWidget* widget)
{
    if (!widget)
        return TAlign::alNone;
    const QVariant v = widget->property(AlignProperty);
    return v.isValid() ? static_cast<TAlign>(v.toInt()) : TAlign::alNone;
}

TAlign AlignOf(const TWinControlCore& control)
{
    return AlignOf(control.Widget());
}

void SetAlign(TWinControlCore& control, TAlign align)
{
    SetAlign(control.Widget(), align);
}

// Setting the same align again returns early and does not realign. The watcher is attached even to
// a widget without a parent, so a parent it gets later is realigned then.
void SetAlign(QWidget* w, TAlign align)
{
    if (!w || AlignOf(w) == align)
        return;
    w->setProperty(AlignProperty, static_cast<int>(align));
    TAlignWatcher::Ensure(w);
    QWidget* parent = w->parentWidget();
    if (!parent || w->isWindow())
        return;
    TAlignEngine::Of(parent).Realign();
}

TAnchors AnchorsOf(const QWidget* widget)
{
    if (!widget)
        return DefaultAnchors;
    const QVariant v = widget->property(AnchorsProperty);
    // Anchors are stored as their set bits in a qulonglong property.
    return v.isValid() ? TAnchors::FromBits(v.toULongLong()) : DefaultAnchors;
}

TAnchors AnchorsOf(const TWinControlCore& control)
{
    return AnchorsOf(control.Widget());
}

void SetAnchors(TWinControlCore& control, TAnchors anchors)
{
    QWidget* w = control.Widget();
    // Setting anchors moves nothing at once; they take effect at the parent's next resize,
    // measured from where the child stands then, because the old record is forgotten.
    if (AnchorsOf(w) == anchors)
        return;
    w->setProperty(AnchorsProperty, QVariant::fromValue<qulonglong>(anchors.Bits()));
    // The watcher brings the engine to every parent the control goes to.
    TAlignWatcher::Ensure(w);
    if (QWidget* parent = w->parentWidget(); parent && !w->isWindow())
        TAlignEngine::Of(parent).ForgetAnchorRules(w);
}

// Starts from the contents rectangle and lets a parent that implements IAlignClientRect narrow it
// further.
TRect AlignClientRect(const QWidget* parent)
{
    TRect rect = TRect::FromQt(parent->contentsRect());
    if (const auto* adjust = dynamic_cast<const IAlignClientRect*>(parent))
        adjust->AdjustClientRect(rect);
    return rect;
}

// Creates the engine if needed, so the count has somewhere to live before any child is aligned.
void DisableAlign(QWidget* parent)
{
    if (parent)
        ++TAlignEngine::Of(parent).DisableCount;
}

// An unmatched enable, or one on a parent without an engine, does nothing, so the count never
// drops below zero.
void EnableAlign(QWidget* parent)
{
    TAlignEngine* engine = TAlignEngine::Find(parent);
    if (!engine || engine->DisableCount == 0)
        return;
    if (--engine->DisableCount == 0)
        engine->Realign();
}

// Reads the count without creating an engine; a parent without one counts as enabled.
bool AlignDisabled(const QWidget* parent)
{
    const TAlignEngine* engine = TAlignEngine::Find(parent);
    return engine && engine->DisableCount > 0;
}

void Realign(QWidget* parent)
{
    if (parent)
        TAlignEngine::Of(parent).Realign();
}

// The parent is held through a QPointer, so a parent destroyed inside the scope reaches the
// destructor as null.
TAlignDisabler::TAlignDisabler(QWidget* parent) : FParent(parent)
{
    DisableAlign(parent);
}

TAlignDisabler::~TAlignDisabler()
{
    // invariant: destructors never throw; realigning only moves widgets.
    try {
        EnableAlign(FParent.data());
    } catch (...) {
        HandleCurrentException();
    }
}
