/*
 * Ties a control (the consumer) to a data provider: it holds the provider and the chosen context,
 * creates the extensions the provider lists, and passes provider change notices on to those
 * extensions and to the owner. Extensions reach the consumer through FConsumer and report back
 * through NotifyChanged, which invalidates the owning control and fires OnChanged. Context names
 * and item IDs read while the owner form loads without a provider are held and applied later by
 * AssignProvider, AfterOwnerLoaded or FinishLoading. BeginAccess and EndAccess bracket provider
 * calls by pushing and popping this consumer and its context on the provider.
 */
#include "ExLib/run/data/ExDataConsumer.h"

#include "ExLib/run/common/ExExceptions.h"
#include "ExLib/run/common/ExResources.h"
#include "ExLib/run/data/ExDataItems.h"
#include "ExLib/run/data/ExDataViewList.h"

#include "Platform/controls/Control.h"
#include "Platform/files/PropertyStream.h"
#include "Platform/text/Format.h"

#include <algorithm>

// ---- consumer

TExDataConsumer::TExDataConsumer(TComponent* owner, const std::vector<int>& attributes) : FOwner(owner)
{
    // Duplicates are dropped as the list fills, so {1, 2, 1} is stored as {1, 2}.
    for (int attribute : attributes)
        if (!HasAttribute(attribute))
            FAttributes.push_back(attribute);
}

TExDataConsumer::~TExDataConsumer()
{
    // Set first so that NotifyChanged, reached through AssignProvider below, does not invalidate
    // an owner that is being destroyed; the handlers are cleared so no outside handler runs during
    // teardown.
    FDestroying = true;
    OnChanging = nullptr;
    OnChanged = nullptr;
    OnProviderChanging = nullptr;
    OnProviderChanged = nullptr;
    OnBeforeCreateExtension = nullptr;
    OnAfterCreateExtension = nullptr;
    try {
        AssignProvider(nullptr);
    } catch (...) {
        // why: a provider that fails while letting go must not stop the control's destruction.
    }
    // Cleared only after the provider is released, so attached servers can still get
    // ProviderSwitched for that detach.
    FServers.clear();
}

bool TExDataConsumer::HasAttribute(int attribute)
{
    return std::find(FAttributes.begin(), FAttributes.end(), attribute) != FAttributes.end();
}

bool TExDataConsumer::OwnerLoading() const
{
    // With no owner the consumer never counts as loading, so SetContext without a provider throws
    // instead of deferring.
    return FOwner && FOwner->ComponentState().Contains(csLoading);
}

std::vector<TExDataConsumerAggregatedObject*> TExDataConsumer::ConsumerExtensions() const
{
    std::vector<TExDataConsumerAggregatedObject*> extensions;
    // Returns a snapshot, so callers such as KeepOrRemoveExtensions and RefreshExtensions can
    // delete extensions while looping; extensions of other types are skipped.
    for (int i = 0; i < ExtensionCount(); ++i)
        if (auto* extension = dynamic_cast<TExDataConsumerAggregatedObject*>(Extension(i)))
            extensions.push_back(extension);
    return extensions;
}

TExCustomDataConsumerViewList* TExDataConsumer::ViewList() const
{
    // The first view-list extension found is returned; null when there is none.
    for (TExDataConsumerAggregatedObject* extension : ConsumerExtensions())
        if (auto* viewList = dynamic_cast<TExCustomDataConsumerViewList*>(extension))
            return viewList;
    return nullptr;
}

void TExDataConsumer::LinkedItemChanged(IExDataConsumerServer* server, IExDataItem* item)
{
    for (TExDataConsumerAggregatedObject* extension : ConsumerExtensions())
        extension->LinkedItemChanged(server, item);
}

void TExDataConsumer::AttachServer(IExDataConsumerServer* server)
{
    // No duplicate check here; DetachServer removes every entry for the same object.
    FServers.emplace_back(server);
}

void TExDataConsumer::DetachServer(IExDataConsumerServer* server)
{
    // Matched with SameObject rather than by pointer, and all matching entries are erased.
    auto same = [server](const TIntf<IExDataConsumerServer>& s) { return SameObject(s.get(), server); };
    FServers.erase(std::remove_if(FServers.begin(), FServers.end(), same), FServers.end());
}

bool TExDataConsumer::ExtensionLoadingPending() const
{
    // Pending when the extension-loading flag is still set after the owner finished loading, or
    // when any extension holds values streamed with no provider.
    if (FExtensionLoading && !OwnerLoading())
        return true;
    const auto extensions = ConsumerExtensions();
    return std::any_of(extensions.begin(), extensions.end(),
                       [](const TExDataConsumerAggregatedObject* e) { return e->StreamedWithoutProvider(); });
}

bool TExDataConsumer::ContextLoadingPending() const
{
    return FPendingContext.has_value() && !OwnerLoading();
}

void TExDataConsumer::NotifyChanging(int reason)
{
    if (OnChanging)
        OnChanging(this, reason);
}

void TExDataConsumer::NotifyChanged(int reason)
{
    if (auto* control = dynamic_cast<TWinControlCore*>(FOwner); control && !FDestroying)
        control->Invalidate();
    if (OnChanged)
        OnChanged(this, reason);
}

void TExDataConsumer::BeginAccess()
{
    // Requires FProvider to be set. If PushContext throws, the consumer push is undone so the
    // provider's stacks stay balanced.
    IExDataProvider* provider = FProvider.get();
    provider->PushConsumer(this);
    try {
        provider->PushContext(FContext.get());
    } catch (...) {
        provider->PopConsumer();
        throw;
    }
}

void TExDataConsumer::EndAccess()
{
    // Undoes BeginAccess in reverse order; if PopContext throws, the consumer saved in `current`
    // is pushed back so both stacks are left as they were.
    IExDataProvider* provider = FProvider.get();
    IExDataConsumer* current = provider->CurrentConsumer();
    provider->PopConsumer();
    try {
        provider->PopContext();
    } catch (...) {
        provider->PushConsumer(current);
        throw;
    }
}

void TExDataConsumer::BroadcastViewChange(TExDataConsumerAggregatedObject* origin)
{
    // Every extension except `origin` hears of the change; the owner still gets ccrViewChange when
    // an extension throws, and the exception is then rethrown.
    try {
        for (TExDataConsumerAggregatedObject* extension : ConsumerExtensions())
            if (extension != origin)
                extension->ViewChangedBy(origin);
    } catch (...) {
        NotifyChanged(ccrViewChange);
        throw;
    }
    NotifyChanged(ccrViewChange);
}

void TExDataConsumer::KeepOrRemoveExtensions(bool (TExDataConsumerAggregatedObject::*keep)(),
                                             void (TExDataConsumerAggregatedObject::*switched)())
{
    // An extension is kept when it holds values streamed without a provider or when `keep` says
    // so, and kept ones get `switched`; every other extension is deleted.
    for (TExDataConsumerAggregatedObject* extension : ConsumerExtensions()) {
        if (extension->StreamedWithoutProvider() || (extension->*keep)())
            (extension->*switched)();
        else
            delete extension;
    }
}

void TExDataConsumer::AssignProvider(IExDataProvider* provider)
{
    // Assigning the current provider again sends no notifications.
    if (SameObject(provider, FProvider.get()))
        return;
    NotifyChanging(ccrProviderSet);
    if (FProvider)
        FProvider->DetachListener(this);
    // why: extensions waiting for a form's values must not be switched or dropped meanwhile.
    const bool switchExtensions = !FPendingContext && !FExtensionLoading;
    // Extensions are skipped while a context name or extension values are still waiting, so those
    // values are not dropped before they are applied.
    if (switchExtensions)
        for (TExDataConsumerAggregatedObject* extension : ConsumerExtensions())
            extension->ProviderSwitching();
    // Set before the context is chosen, because AssignContext throws for a context whose list
    // belongs to any other provider.
    FProvider = TIntf<IExDataProvider>(provider);
    if (provider)
        provider->AttachListener(this);
    // A waiting context name wins; otherwise the provider's first context is used, else none.
    // Example: a provider with contexts A and B and no waiting name leaves the consumer on A.
    if (ContextLoadingPending()) {
        const std::string name = *FPendingContext;
        FPendingContext.reset();
        SetContext(name);
    } else if (auto* contexts = Supports<IExDataContextList>(provider); contexts && contexts->ContextCount() > 0) {
        AssignContext(contexts->ContextAt(0));
    } else {
        AssignContext(nullptr);
    }
    // Runs after the new context is in place, so keep checks see both the new provider and
    // context.
    if (switchExtensions)
        KeepOrRemoveExtensions(&TExDataConsumerAggregatedObject::KeepOnProviderSwitch,
                               &TExDataConsumerAggregatedObject::ProviderSwitched);
    RefreshExtensions();
    if (!LoadPending())
        for (const TIntf<IExDataConsumerServer>& server : std::vector<TIntf<IExDataConsumerServer>>(FServers))
            server->ProviderSwitched(this);
    // why: without a provider the waiting values could only fail; they wait for the next one.
    if (ExtensionLoadingPending() && FProvider)
        FinishExtensionLoading();
    // Always sent, even when no extension changed, so extensions and the owner redraw for the new
    // provider.
    BroadcastViewChange(nullptr);
    NotifyChanged(ccrProviderSet);
}

void TExDataConsumer::AssignContext(IExDataContext* context)
{
    if (SameObject(context, FContext.get()))
        return;
    // Checked before any notice is sent, so a context of another provider throws with nothing
    // changed.
    if (context) {
        IExDataContextList* list = context->OwnerList();
        if (!list || !SameObject(list->OwnerProvider(), FProvider.get()))
            throw EExLibDataConsumer(ExRes::ContextOfOtherProvider);
    }
    NotifyChanging(ccrContextSet);
    // Same rule as in AssignProvider: extensions holding loaded values are neither switched nor
    // dropped.
    const bool switchExtensions = !FPendingContext && !FExtensionLoading;
    if (switchExtensions)
        for (TExDataConsumerAggregatedObject* extension : ConsumerExtensions())
            extension->ContextSwitching();
    FContext = TIntf<IExDataContext>(context);
    if (switchExtensions)
        KeepOrRemoveExtensions(&TExDataConsumerAggregatedObject::KeepOnContextSwitch,
                               &TExDataConsumerAggregatedObject::ContextSwitched);
    RefreshExtensions();
    NotifyChanged(ccrContextSet);
}

std::string TExDataConsumer::Context()
{
    return FContext ? FContext->ContextName() : std::string();
}

void TExDataConsumer::SetContext(const std::string& name)
{
    // An unchanged name, including an empty name with no context, returns at once.
    if (name == Context())
        return;
    // During owner loading with no provider the name is only stored; AssignProvider or
    // AfterOwnerLoaded applies it later.
    if (!FProvider) {
        if (!OwnerLoading())
            throw EExLibDataConsumer(ExRes::ProviderBeforeContext);
        FPendingContext = name;
        return;
    }
    if (name.empty()) {
        AssignContext(nullptr);
        return;
    }
    auto* contexts = Supports<IExDataContextList>(FProvider.get());
    if (!contexts)
        throw EExLibDataConsumer(ExRes::ProviderNoContexts);
    // An unknown path throws with the name in the message rather than clearing the context.
    IExDataContext* context = contexts->ContextByPath(name);
    if (!context)
        throw EExLibDataConsumer(Format(ExRes::ProviderHasNoContext, {name}));
    AssignContext(context);
}

bool TExDataConsumer::ContextIsStored()
{
    auto* contexts = Supports<IExDataContextList>(FProvider.get());
    // Stored only when the context differs from the first one, which AssignProvider picks by
    // default; a provider with no contexts gives false.
    return contexts && contexts->ContextCount() > 0 && !SameObject(FContext.get(), contexts->ContextAt(0));
}

void TExDataConsumer::ReportItemSelected(IExDataItem* item)
{
    for (TExDataConsumerAggregatedObject* extension : ConsumerExtensions())
        extension->ItemWasSelected(item);
    // The item's own click runs after every extension has seen the selection, with the owner
    // component as argument.
    if (auto* click = Supports<IExDataItemClick>(item))
        click->Click(FOwner);
}

void TExDataConsumer::FinishExtensionLoading()
{
    for (TExDataConsumerAggregatedObject* extension : ConsumerExtensions())
        extension->FinishLoading();
}

void TExDataConsumer::AfterOwnerLoaded()
{
    // why: values a form stored wait for the provider; without one they stay pending rather
    // than fail the form's loading.
    if (!FProvider)
        return;
    // The context is set before extensions finish loading, so their stored values are resolved
    // after the context switch.
    if (FPendingContext) {
        const std::string name = *FPendingContext;
        FPendingContext.reset();
        SetContext(name);
    }
    // The flag is cleared only after FinishExtensionLoading returns; if it throws the flag stays
    // set.
    if (FExtensionLoading) {
        FinishExtensionLoading();
        FExtensionLoading = false;
    }
}

void TExDataConsumer::ExtensionAdded(TExDataConsumerAggregatedObject* extension)
{
    if (OnAfterCreateExtension)
        OnAfterCreateExtension(this, extension);
    // A view list builds its view as soon as it is added.
    if (auto* viewList = dynamic_cast<TExCustomDataConsumerViewList*>(extension))
        viewList->BuildView();
}

void TExDataConsumer::RefreshExtensions()
{
    // With no provider every consumer extension is deleted.
    if (!FProvider) {
        for (TExDataConsumerAggregatedObject* extension : ConsumerExtensions())
            delete extension;
        return;
    }
    std::vector<TExConsumerExtensionClass> classes;
    WithAccess([&] { classes = FProvider->ExtensionClasses(); });
    for (TExConsumerExtensionClass extensionClass : classes) {
        const auto extensions = ConsumerExtensions();
        // One extension per class: a class whose exact dynamic type is already present is skipped.
        if (std::any_of(extensions.begin(), extensions.end(),
                        [&](const TExDataConsumerAggregatedObject* e) { return typeid(*e) == *extensionClass.Type; }))
            continue;
        if (OnBeforeCreateExtension)
            OnBeforeCreateExtension(this, extensionClass);
        // Tested after OnBeforeCreateExtension runs; an empty class creates nothing.
        if (!extensionClass)
            continue;
        TExDataConsumerAggregatedObject* extension = extensionClass.Create(*this);
        if (OnAfterCreateExtension)
            OnAfterCreateExtension(this, extension);
    }
    // A view list is added only when the consumer was made with ConsumerAttributeViewList and has
    // none yet; it goes through ExtensionAdded, so it builds its view.
    if (HasAttribute(ConsumerAttributeViewList) && !ViewList()) {
        TExConsumerExtensionClass viewListClass = ConsumerExtensionClassOf<TExDataConsumerViewList>();
        if (OnBeforeCreateExtension)
            OnBeforeCreateExtension(this, viewListClass);
        if (viewListClass)
            ExtensionAdded(viewListClass.Create(*this));
    }
}

void TExDataConsumer::BeforeProviderChange(IExDataProvider* provider, int reason, IExInterface* source)
{
    if (OnProviderChanging)
        OnProviderChanging(provider, reason, source);
    for (TExDataConsumerAggregatedObject* extension : ConsumerExtensions())
        extension->DataChanging(provider, reason, source);
    // On destruction of the provider, the consumer lets go of it only after the handler and all
    // extensions were told.
    if (reason == pcrDestroy)
        AssignProvider(nullptr);
}

void TExDataConsumer::AfterProviderChange(IExDataProvider* provider, int reason, IExInterface* source)
{
    if (OnProviderChanged)
        OnProviderChanged(provider, reason, source);
    for (TExDataConsumerAggregatedObject* extension : ConsumerExtensions())
        extension->DataChanged(provider, reason, source);
    // A view change goes through BroadcastViewChange, which itself sends ccrViewChange; every
    // other reason is reported as ccrProviderData.
    if (reason == pcrViewChange)
        BroadcastViewChange(nullptr);
    else
        NotifyChanged(ccrProviderData);
}

// ---- extensions

namespace {

TExDataConsumer& ConsumerOf(TExtensibleInterfacedPersistent& owner)
{
    // Throws when the owner is not a TExDataConsumer.
    auto* consumer = dynamic_cast<TExDataConsumer*>(&owner);
    if (!consumer)
        throw EExLibException(ExRes::InvalidClassType);
    return *consumer;
}

} // namespace

TExDataConsumerAggregatedObject::TExDataConsumerAggregatedObject(TExtensibleInterfacedPersistent& owner)
    : TAggregatedPersistentEx(owner), FConsumer(ConsumerOf(owner))
{
}

// Default hooks do nothing; extensions override the ones they need.
void TExDataConsumerAggregatedObject::DataChanging(IExDataProvider* provider, int reason, IExInterface* source)
{
    (void)provider;
    (void)reason;
    (void)source;
}

void TExDataConsumerAggregatedObject::DataChanged(IExDataProvider* provider, int reason, IExInterface* source)
{
    (void)provider;
    (void)reason;
    (void)source;
}

void TExDataConsumerAggregatedObject::LinkedItemChanged(IExDataConsumerServer* server, IExDataItem* item)
{
    (void)server;
    (void)item;
}

void TExDataConsumerAggregatedObject::NotifyChanged(int reason)
{
    // Records whether the change happened with no provider; that flag keeps the extension through
    // provider and context switches and counts in ExtensionLoadingPending.
    FStreamedWithoutProvider = FConsumer.Provider() == nullptr;
    FConsumer.NotifyChanged(reason);
}

void TExDataConsumerAggregatedObject::MarkLoadPending()
{
    // Flags both the consumer and this extension, so FinishLoading is called once a provider
    // arrives.
    FConsumer.MarkExtensionLoading();
    FStreamedWithoutProvider = true;
}

IExDataItems* TExDataConsumerAggregatedObject::ExtensionRootItems()
{
    // With a selected item in the consumer, the roots are that item's children; otherwise the
    // provider's top-level items.
    if (auto* selection = Supports<IExDataItemSelection>(&FConsumer))
        if (IExDataItem* selected = selection->SelectedItem())
            return ChildItemsOf(selected);
    return Supports<IExDataItems>(FConsumer.Provider());
}

// ---- item selection

void TExDataConsumerItemSelect::SelectItem(IExDataItem* item)
{
    // Selecting the current item again sends no view change.
    if (SameObject(item, FItem.get()))
        return;
    FItem = TIntf<IExDataItem>(item);
    NotifyViewChanged();
}

std::string TExDataConsumerItemSelect::Item()
{
    return FItem ? FItem->ItemID() : std::string();
}

void TExDataConsumerItemSelect::SetItem(const std::string& id)
{
    if (id == Item())
        return;
    if (id.empty()) {
        SelectItem(nullptr);
        return;
    }
    TExDataConsumer& consumer = Consumer();
    // Same deferral as SetContext: during owner loading without a provider the ID is held and
    // reapplied by FinishLoading.
    if (!consumer.Provider()) {
        TComponent* owner = consumer.OwnerComponent();
        if (!owner || !owner->ComponentState().Contains(csLoading))
            throw EExLibDataConsumer(ExRes::ProviderBeforeItem);
        FPendingID = id;
        MarkLoadPending();
        return;
    }
    consumer.WithAccess([&] {
        auto* finder = Supports<IExDataItemFinder>(consumer.Provider());
        if (!finder)
            throw EConvertError("Interface not supported");
        // An ID not found throws and leaves the current selection unchanged.
        IExDataItem* item = finder->FindItemByID(id, true);
        if (!item)
            throw EExLibDataConsumer(ExRes::ItemNotInContext);
        SelectItem(item);
    });
}

void TExDataConsumerItemSelect::FinishLoading()
{
    if (!FPendingID)
        return;
    const std::string id = *FPendingID;
    // Cleared before retrying, so an ID that fails in SetItem is not retried again.
    FPendingID.reset();
    SetItem(id);
}

void TExDataConsumerItemSelect::DataChanging(IExDataProvider* provider, int reason, IExInterface* source)
{
    (void)provider;
    // Only deletions matter, and only while an item is selected.
    if (reason != pcrDelete || !FItem)
        return;
    Consumer().WithAccess([&] {
        auto* deleted = dynamic_cast<IExDataItem*>(source);
        // The selection is dropped when the deleted item is the selected one or one of its
        // parents; no view change is sent here.
        if (deleted && (SameObject(deleted, FItem.get()) || deleted->IsParentItemOf(FItem.get(), false)))
            FItem.reset();
    });
}

void TExDataConsumerItemSelect::WriteProperties(TWriter& writer) const
{
    // With no item nothing is written, so the stored form has no Item property.
    if (!FItem)
        return;
    writer.WritePropName("Item");
    writer.WriteString(FItem->ItemID());
}

bool TExDataConsumerItemSelect::ReadProperty(const std::string& name, TReader& reader)
{
    if (name != "Item")
        return false;
    // Goes through SetItem, so while loading without a provider the ID is deferred.
    SetItem(reader.ReadString());
    return true;
}

std::uint8_t ItemVisibleState(IExDataItem* item)
{
    // A null item gives 3.
    if (!item)
        return 3;
    std::uint8_t state = 3;
    IExDataItems* owner = item->OwnerItems();
    IExDataProvider* provider = owner ? owner->OwnerProvider() : nullptr;
    if (auto* visibility = Supports<IExDataConsumerVisibility>(provider ? provider->CurrentConsumer() : nullptr))
        state = visibility->VisibleStateOf(item);
    // The item's own visibility is asked only when the current consumer gave no answer or gave 2
    // or 3.
    if (state == 2 || state == 3)
        if (auto* own = Supports<IExDataItemVisibility>(item))
            state = own->VisibleState();
    return state;
}
