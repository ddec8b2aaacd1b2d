// The abstract highlighter, its attribute list and change chain, and the class registry.

#include "SrcEdit/Source/highlighters/SrcEditHighlighter.h"

// Each byte of `chars` becomes a member. The cast to unsigned char puts bytes above 127 at
// 128..255 instead of at a negative index. An empty string gives an empty set, and a repeated byte
// changes nothing.
TSrcCharSet CharSetOf(std::string_view chars)
{
    TSrcCharSet set;
    for (const char c : chars)
        set.set(static_cast<unsigned char>(c));
    return set;
}

// Both ends are included. The counter is unsigned int, not unsigned char, so CharRange(33, 255)
// stops after 255 instead of wrapping to 0 and looping forever. When first is greater than last,
// the set is empty.
TSrcCharSet CharRange(unsigned char first, unsigned char last)
{
    TSrcCharSet set;
    for (unsigned c = first; c <= last; ++c)
        set.set(c);
    return set;
}

// Walks the Parent chain from this class up to the root and compares addresses, so only the
// objects in that chain count. For example, TSrcCssSyn's class has the base class as Parent: it
// inherits from the base, but the base does not inherit from it.
bool TSrcHighlighterClass::InheritsFrom(const TSrcHighlighterClass& ancestor) const
{
    for (const TSrcHighlighterClass* c = this; c; c = c->Parent)
        if (c == &ancestor)
            return true;
    return false;
}

// ---- TSrcCustomHighlighter

const TSrcHighlighterClass& TSrcCustomHighlighter::StaticClass()
{
    static const TSrcHighlighterClass cls{
        "TSrcCustomHighlighter", nullptr, [] { return std::string("<Unknown>"); }, [] { return 2u; }};
    return cls;
}

TSrcHighlighterClass TSrcCustomHighlighter::LanguageClass(const char* className, std::string (*languageTitle)())
{
    // Every class made here has the base as Parent, whatever the caller derives from. It also
    // shares the base's FeatureFlags function, so InheritsFrom sees only one level below the base.
    return {className, &StaticClass(), languageTitle, StaticClass().FeatureFlags};
}

TSrcCustomHighlighter::TSrcCustomHighlighter(TComponent* AOwner)
    : TComponent(AOwner), FAttrChangeHooks(this), FWordBreakChars(CharSetOf("!\"'()*+,-./:;=?[\\]^{}|"))
{
    // The sorted list makes AttriByIndex follow the names, not the order of AddAttri. dupError
    // makes a repeated name raise in AddAttri, and OwnsObjects makes the list delete the
    // attributes along with the highlighter.
    FAttributes.SetSorted(true);
    FAttributes.SetDuplicates(TDuplicates::dupError);
    FAttributes.OwnsObjects = true;
}

TSrcCustomHighlighter::~TSrcCustomHighlighter() = default;

const TSrcHighlighterClass& TSrcCustomHighlighter::HighlighterClass() const
{
    return StaticClass();
}

int TSrcCustomHighlighter::AttriCount() const
{
    return FAttributes.Count();
}

TSrcHighlighterAttributes* TSrcCustomHighlighter::AttriByIndex(int index) const
{
    if (index < 0 || index >= FAttributes.Count())
        return nullptr;
    return static_cast<TSrcHighlighterAttributes*>(FAttributes.Objects(index));
}

std::string TSrcCustomHighlighter::DefaultFilter() const
{
    return FDefaultFilter;
}

void TSrcCustomHighlighter::SetDefaultFilter(const std::string& value)
{
    FDefaultFilter = value;
}

bool TSrcCustomHighlighter::IsFilterStored() const
{
    return true;
}

TSrcCharSet TSrcCustomHighlighter::IdentifierChars() const
{
    // Every byte from 33 up, which is everything except space and the control characters.
    return CharRange(33, 255);
}

std::string TSrcCustomHighlighter::SampleText() const
{
    return {};
}

void TSrcCustomHighlighter::SetSampleText(const std::string&) {}

void TSrcCustomHighlighter::SetWordDelimiters(const TSrcCharSet& value)
{
    FWordBreakChars = value;
}

TSrcRange TSrcCustomHighlighter::CurrentRange() const
{
    return 0;
}

bool TSrcCustomHighlighter::IsReservedWord(const std::string&) const
{
    return false;
}

void TSrcCustomHighlighter::RestoreRange(TSrcRange) {}

void TSrcCustomHighlighter::ClearRange() {}

void TSrcCustomHighlighter::SkipToLineEnd()
{
    // Relies on StartLine having been called for the line, as the token protocol requires.
    while (!AtLineEnd())
        AdvanceToken();
}

TSrcRange TSrcCustomHighlighter::ScanLineRange(std::string_view lineText, int lineNumber)
{
    // For a longer line, neither StartLine nor the scan runs, so CurrentRange still gives the
    // state the line was entered with. A 20001-byte line therefore passes its entering state to
    // the next line unchanged.
    if (lineText.size() <= HighlightedLineLimit) {
        StartLine(lineText, lineNumber);
        SkipToLineEnd();
    }
    return CurrentRange();
}

bool TSrcCustomHighlighter::ApplyUserSettings(int)
{
    return false;
}

void TSrcCustomHighlighter::ListUserSettings(TStrings& settings)
{
    settings.Clear();
}

bool TSrcCustomHighlighter::ReadFromRegistry(TSrcRegistry& root, const std::string& key)
{
    if (!root.OpenKeyReadOnly(key))
        return false;
    bool result = true;
    // The attribute call comes before `&& result`, so a failure does not short-circuit the rest.
    // Every attribute is read, and one failure makes the whole answer false.
    for (int i = 0; i < AttriCount(); ++i)
        result = AttriByIndex(i)->ReadFromRegistry(root, key) && result;
    return result;
}

bool TSrcCustomHighlighter::WriteToRegistry(TSrcRegistry& root, const std::string& key)
{
    if (!root.OpenKey(key, true))
        return false;
    bool result = true;
    // As in ReadFromRegistry, every attribute is written even after one of them fails.
    for (int i = 0; i < AttriCount(); ++i)
        result = AttriByIndex(i)->WriteToRegistry(root, key) && result;
    return result;
}

void TSrcCustomHighlighter::SetEnabled(bool value)
{
    // An unchanged value sends no notification.
    if (value == FEnabled)
        return;
    FEnabled = value;
    NotifyAttriChange(nullptr);
}

void TSrcCustomHighlighter::AddAttriChangeHook(const TSrcNotifyMethod& listener)
{
    FAttrChangeHooks.AddHandler(listener);
}

void TSrcCustomHighlighter::RemoveAttriChangeHook(const TSrcNotifyMethod& listener)
{
    FAttrChangeHooks.RemoveHandler(listener);
}

void TSrcCustomHighlighter::NotifyAttriChange(TObject* sender)
{
    // While the component streams in, changes are not reported one by one; Loaded sends a single
    // notification afterwards.
    if (ComponentState().Contains(csLoading))
        return;
    FAttrChangeHooks.SetSender(sender);
    FAttrChangeHooks.InvokeAll();
}

void TSrcCustomHighlighter::Loaded()
{
    TComponent::Loaded();
    NotifyAttriChange(nullptr);
}

TSrcHighlighterAttributes* TSrcCustomHighlighter::AddAttri(std::unique_ptr<TSrcHighlighterAttributes> attribute)
{
    // invariant: the list owns the attribute only once it holds it; a refused one dies here
    FAttributes.AddObject(attribute->Name(), attribute.get());
    // AddObject has succeeded by this point, so ownership moves to the list. The returned pointer
    // lives as long as the highlighter's attribute list.
    return attribute.release();
}

void TSrcCustomHighlighter::BindAttributeChanges()
{
    for (int i = 0; i < AttriCount(); ++i) {
        TSrcHighlighterAttributes* attribute = AttriByIndex(i);
        // The attribute passes itself as sender, so listeners can tell which attribute changed.
        // The captured `this` outlives the attribute, because the list that owns the attribute is
        // a member of the highlighter.
        attribute->OnChange = [this](TObject* sender) { NotifyAttriChange(sender); };
        attribute->RememberDefaults();
    }
}

void TSrcCustomHighlighter::Assign(const TPersistent& source)
{
    // A source that is not a highlighter goes to TComponent::Assign, and assigning a highlighter
    // to itself does nothing.
    auto src = dynamic_cast<const TSrcCustomHighlighter*>(&source);
    if (!src) {
        TComponent::Assign(source);
        return;
    }
    if (src == this)
        return;
    // Each own attribute takes the values of the source attribute with the same name. Own
    // attributes that the source lacks keep their values, and source attributes without a match
    // are ignored.
    for (int i = 0; i < AttriCount(); ++i) {
        TSrcHighlighterAttributes* own = AttriByIndex(i);
        for (int j = 0; j < src->AttriCount(); ++j) {
            const TSrcHighlighterAttributes* theirs = src->AttriByIndex(j);
            if (theirs->Name() == own->Name()) {
                own->Assign(*theirs);
                break;
            }
        }
    }
    // Sample text moves only from this class or a class derived from it. A TSrcCssSyn source
    // assigned to a base TSrcCustomHighlighter qualifies; the reverse does not.
    if (src->HighlighterClass().InheritsFrom(HighlighterClass()))
        SetSampleText(src->SampleText());
    SetWordDelimiters(src->WordBreakChars());
    SetDefaultFilter(src->DefaultFilter());
    // Enabled comes last, and SetEnabled notifies only when the value actually changes.
    SetEnabled(src->Enabled());
}

// ---- TSrcHighlighterList

int TSrcHighlighterList::IndexOf(const TSrcHighlighterClass& highlighterClass) const
{
    // Classes are matched by address, not by name.
    for (size_t i = 0; i < FClasses.size(); ++i)
        if (FClasses[i] == &highlighterClass)
            return static_cast<int>(i);
    return -1;
}

void TSrcHighlighterList::Add(const TSrcHighlighterClass& highlighterClass)
{
    // A class registered twice stays at its first position.
    if (IndexOf(highlighterClass) < 0)
        FClasses.push_back(&highlighterClass);
}

TSrcHighlighterList& HighlighterList()
{
    // A function-local static is built on first use, so registrations that run from other files'
    // static initialisers find it ready, whatever the initialisation order.
    static TSrcHighlighterList list;
    return list;
}

void RegisterHighlighterClass(const TSrcHighlighterClass& highlighterClass)
{
    HighlighterList().Add(highlighterClass);
}
