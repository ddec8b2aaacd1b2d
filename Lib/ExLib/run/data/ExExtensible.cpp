/*
 * Lets a reference-counted persistent object carry extension objects that add interfaces and
 * stream their own properties. Each TAggregatedPersistentEx adds itself to its owner's list in
 * AfterConstruction and removes itself in its destructor, and the owner deletes those still listed
 * when it is destroyed. Interface lookup tries the owner first, then its extensions from newest to
 * oldest. Extensions whose class is registered as a data class are written as an "Extensions"
 * collection, each element led by its class name; reading reuses a listed extension of that class
 * or creates a new one.
 */
#include "ExLib/run/data/ExExtensible.h"

#include "ExLib/run/common/ExExceptions.h"
#include "ExLib/run/common/ExResources.h"
#include "ExLib/run/common/ExStrUtils.h"
#include "ExLib/run/data/ExDataClasses.h"

#include "Platform/files/PropertyStream.h"
#include "Platform/text/Format.h"

#include <algorithm>

// The most-derived object addresses are compared, so two interface pointers into one object count
// as the same. Two nulls are equal, and a single null is not.
bool SameObject(IExInterface* a, IExInterface* b)
{
    if (!a || !b)
        return a == b;
    return dynamic_cast<void*>(a) == dynamic_cast<void*>(b);
}

namespace {

// Reads one element header: list begin and the "ClassName" property; returns the class name.
std::string ReadClassNameOfElement(TReader& reader)
{
    reader.ReadListBegin();
    // The first property of each element must be ClassName, compared without regard to case.
    if (!SameTextIgnoringCase(reader.ReadStr(), "ClassName"))
        throw EReadError(ExRes::MissingClassName);
    return reader.ReadString();
}

[[noreturn]] void UnknownProperty(const std::string& name)
{
    throw EReadError(Format("Property %s does not exist", {name}));
}

} // namespace

// ---- extensible object

// why: an object still referenced is not refused here with an invalid-pointer error: a C++
// destructor cannot fail and leave its object alive (destructors do not throw), so the count is
// the owners' contract, kept by Release and by the lists that free uncounted items.
TExtensibleInterfacedPersistent::~TExtensibleInterfacedPersistent()
{
    // Each extension's destructor erases itself from FExtensions, so every delete shortens the
    // list until it is empty.
    while (!FExtensions.empty())
        delete FExtensions.back();
}

int TExtensibleInterfacedPersistent::AddRef()
{
    return ++FRefCount;
}

int TExtensibleInterfacedPersistent::Release()
{
    const int count = --FRefCount;
    // The local copy is returned because the object may already be deleted.
    if (count == 0)
        delete this;
    return count;
}

void TExtensibleInterfacedPersistent::AfterConstruction()
{
    SetUpExtensions();
    // The count is lowered directly rather than through Release, so reaching zero here does not
    // delete the object.
    --FRefCount;
}

bool TExtensibleInterfacedPersistent::ExtensionIsStreamable(const TAggregatedPersistentEx& extension) const
{
    return IsDataClassRegistered(extension.ClassName());
}

IExInterface* TExtensibleInterfacedPersistent::GetInterface(const TExInterfaceID& iid)
{
    if (iid.Implements(this))
        return this;
    // Newer extensions are asked first, so a later extension shadows an earlier one that supplies
    // the same interface.
    for (auto it = FExtensions.rbegin(); it != FExtensions.rend(); ++it)
        if (IExInterface* found = (*it)->GetInterface(iid))
            return found;
    return nullptr;
}

void TExtensibleInterfacedPersistent::WriteProperties(TWriter& writer) const
{
    // The property is written only when at least one extension is streamable; WriteExtensions
    // skips the others as well.
    if (std::any_of(FExtensions.begin(), FExtensions.end(),
                    [this](const TAggregatedPersistentEx* e) { return ExtensionIsStreamable(*e); })) {
        writer.WritePropName("Extensions");
        WriteExtensions(writer);
    }
}

bool TExtensibleInterfacedPersistent::ReadProperty(const std::string& name, TReader& reader)
{
    if (!SameTextIgnoringCase(name, "Extensions"))
        return false;
    // ReleaseHold is paired with HoldCount on both the success path and the failure path.
    HoldCount();
    try {
        ReadExtensions(reader);
    } catch (...) {
        ReleaseHold();
        throw;
    }
    ReleaseHold();
    return true;
}

void TExtensibleInterfacedPersistent::ReadProperties(TReader& reader)
{
    while (!reader.EndOfList()) {
        const std::string name = reader.ReadStr();
        if (!ReadProperty(name, reader))
            UnknownProperty(name);
    }
}

void TExtensibleInterfacedPersistent::WriteExtensions(TWriter& writer) const
{
    const TPropPathScope noPath(writer);
    writer.WriteCollectionBegin();
    for (const TAggregatedPersistentEx* extension : FExtensions) {
        if (!ExtensionIsStreamable(*extension))
            continue;
        writer.WriteListBegin();
        writer.WritePropName("ClassName");
        writer.WriteString(extension->ClassName());
        extension->WriteProperties(writer);
        writer.WriteListEnd();
    }
    writer.WriteListEnd();
}

void TExtensibleInterfacedPersistent::ReadExtensions(TReader& reader)
{
    if (reader.ReadValue() != TValueType::vaCollection)
        throw EReadError(ExRes::ExpectedCollection);
    while (!reader.EndOfList()) {
        const TExDataClass& dataClass = FindDataClass(ReadClassNameOfElement(reader));
        if (!dataClass.NewExtension)
            throw EReadError(ExRes::InvalidClassType);
        TAggregatedPersistentEx* extension = nullptr;
        for (TAggregatedPersistentEx* e : FExtensions)
            if (e->ClassName() == dataClass.Name)
                extension = e;
        if (!extension)
            extension = dataClass.NewExtension(*this);
        extension->ReadProperties(reader);
        reader.ReadListEnd();
    }
    reader.ReadListEnd();
}

// ---- aggregated objects

IExInterface* TAggregatedPersistent::QueryInterface(const TExInterfaceID& iid)
{
    // Queries go to the controller, so an extension answers with all of the owner's interfaces.
    return FController->QueryInterface(iid);
}

IExInterface* TAggregatedPersistent::GetInterface(const TExInterfaceID& iid)
{
    // This answers only for the extension itself; the owner's scan relies on it.
    return iid.Implements(this) ? this : nullptr;
}

bool TAggregatedPersistent::ReadProperty(const std::string& name, TReader& reader)
{
    (void)name;
    (void)reader;
    return false;
}

void TAggregatedPersistent::ReadProperties(TReader& reader)
{
    while (!reader.EndOfList()) {
        const std::string name = reader.ReadStr();
        if (!ReadProperty(name, reader))
            UnknownProperty(name);
    }
}

TAggregatedPersistentEx::TAggregatedPersistentEx(TExtensibleInterfacedPersistent& owner)
    : TAggregatedPersistent(&owner), FOwner(owner)
{
}

TAggregatedPersistentEx::~TAggregatedPersistentEx()
{
    auto& list = FOwner.FExtensions;
    // Erasing by value also works during the owner's destruction loop and when the extension was
    // never listed.
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

void TAggregatedPersistentEx::AfterConstruction()
{
    TAggregatedPersistent::AfterConstruction();
    // A second extension of the same dynamic type throws before it is listed.
    for (const TAggregatedPersistentEx* e : FOwner.FExtensions)
        if (typeid(*e) == typeid(*this))
            throw EExLibException(ExRes::ImplementationExists);
    FOwner.FExtensions.push_back(this);
}
