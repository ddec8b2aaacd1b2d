/*
 * Keeps named data contexts in lists and resolves slash- or backslash-separated paths through
 * nested lists. A path is walked one segment at a time. ".." climbs to the ancestor context's
 * owner list, a leading separator restarts at the provider's root list, and any other segment
 * matches a context name without regard to case. The stored list brackets each add and delete with
 * the provider's BeforeChange and AfterChange calls. A context checks its name against its owner
 * list, so a name can belong to only one context in a list.
 */
#include "ExLib/run/data/ExDataContexts.h"

#include "ExLib/run/common/ExExceptions.h"
#include "ExLib/run/common/ExResources.h"
#include "ExLib/run/common/ExStrUtils.h"

#include "Platform/text/Format.h"

TExBaseDataContexts::TExBaseDataContexts(IExDataProvider* provider, IExDataContext* ancestorContext,
                                         const TEditorClass& editorClass)
    : FProvider(provider), FAncestor(ancestorContext)
{
    // The editor callback runs only when one is given, and it runs after the provider and ancestor
    // are stored, so it can already reach them.
    if (editorClass)
        editorClass(*this);
}

IExDataContext* TExBaseDataContexts::ContextByPath(const std::string& path)
{
    // Either separator splits the path; "a/b\c" gives segment "a" and rest "b\c".
    const size_t separator = path.find_first_of("\\/");
    const std::string segment = path.substr(0, separator);
    const std::string rest = separator == std::string::npos ? std::string() : path.substr(separator + 1);
    if (segment == "..") {
        IExDataContextList* above = FAncestor ? FAncestor->OwnerList() : nullptr;
        return above ? above->ContextByPath(rest) : nullptr;
    }
    // A leading separator leaves the segment empty. Only a list that has an ancestor restarts at
    // the root; at the top level an empty segment falls through to name matching.
    if (segment.empty() && FAncestor && separator != std::string::npos) {
        auto* root = Supports<IExDataContextList>(FProvider.get());
        return root ? root->ContextByPath(rest) : nullptr;
    }
    // The search runs from the last context back, and names are compared without regard to case.
    for (int i = ContextCount() - 1; i >= 0; --i) {
        IExDataContext* context = ContextAt(i);
        if (!SameTextIgnoringCase(context->ContextName(), segment))
            continue;
        if (rest.empty())
            return context;
        // why: a context has no list below it, so a further segment is asked of its own list.
        IExDataContextList* owner = context->OwnerList();
        return owner ? owner->ContextByPath(rest) : nullptr;
    }
    return nullptr;
}

int TExBaseDataContexts::IndexOfContext(IExDataContext* context)
{
    for (int i = ContextCount() - 1; i >= 0; --i)
        if (SameObject(ContextAt(i), context))
            return i;
    return -1;
}

// ---- the stored list

void TExDataContexts::AddContext(IExDataContext* context)
{
    // The name is resolved as a path. Adding the same object again does nothing, while a different
    // context under that name is refused.
    IExDataContext* found = ContextByPath(context->ContextName());
    if (found && SameObject(found, context))
        return;
    if (found)
        throw EExLibDataContexts(ExRes::ContextNameExists);
    IExDataProvider* provider = OwnerProvider();
    if (provider)
        provider->BeforeChange(pcrContextAdd, AncestorContext());
    FContexts.emplace_back(context);
    if (provider)
        provider->AfterChange(pcrContextAdd, context);
}

IExDataContext* TExDataContexts::ContextAt(int index)
{
    if (index < 0 || index >= ContextCount())
        throw EListError(Format("List index out of bounds (%d)", {index}));
    return FContexts[static_cast<size_t>(index)].get();
}

void TExDataContexts::DeleteContextAt(int index)
{
    // An out-of-range index, or a context that refuses CanDelete, is ignored without notice,
    // unlike ContextAt, which throws.
    if (index < 0 || index >= ContextCount())
        return;
    IExDataContext* context = FContexts[static_cast<size_t>(index)].get();
    if (!context || !context->CanDelete())
        return;
    IExDataContextList* owner = context->OwnerList();
    // The ancestor is held before the erase, so AfterChange still gets a live pointer even if
    // erasing frees the context.
    const TIntf<IExDataContext> ancestor(owner ? owner->AncestorContext() : nullptr);
    IExDataProvider* provider = OwnerProvider();
    if (provider)
        provider->BeforeChange(pcrContextDelete, context);
    FContexts.erase(FContexts.begin() + index);
    if (provider)
        provider->AfterChange(pcrContextDelete, ancestor.get());
}

void TExDataContexts::RemoveContext(IExDataContext* context)
{
    for (int i = ContextCount() - 1; i >= 0; --i)
        if (SameObject(FContexts[static_cast<size_t>(i)].get(), context)) {
            DeleteContextAt(i);
            return;
        }
}

void TExDataContexts::RemoveAllContexts()
{
    std::vector<TIntf<IExDataContext>> contexts;
    // The swap empties FContexts first, and the holders are released when the local vector goes
    // out of scope; no change notifications are sent.
    contexts.swap(FContexts);
}

// ---- contexts

TExBaseDataContext::TExBaseDataContext(IExDataContextList* ownerList, std::string name)
    : FOwnerList(ownerList), FInitialName(std::move(name))
{
    if (!ownerList)
        throw EExLibDataContexts(ExRes::ContextWithoutOwner);
}

void TExBaseDataContext::AfterConstruction()
{
    // The name is set only after construction, so SetName can consult the owner list; FInitialName
    // is then cleared.
    SetName(FInitialName);
    FInitialName.clear();
    TExtensibleInterfacedPersistent::AfterConstruction();
}

void TExBaseDataContext::SetName(const std::string& name)
{
    // An unchanged name is a no-op. A name that another context in the owner list already holds
    // throws.
    if (name == ContextName())
        return;
    IExDataContext* found = FOwnerList->ContextByPath(name);
    if (found && !SameObject(found, this))
        throw EExLibDataContexts(ExRes::ContextNameExists);
    StoreName(name);
}
