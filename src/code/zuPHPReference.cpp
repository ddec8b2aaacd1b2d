#include "code/zuPHPReference.h"

#include "Platform/core/Exceptions.h"
#include "Platform/text/Format.h"
#include "Platform/text/TextUtils.h"

#include <cstring>

namespace {

// Splits a parameter text, in which each complete string literal is wrapped in NULs, and calls
// `add` with each parameter's trimmed name and default.
template <typename Add>
void SplitParameters(std::string_view parameterText, Add&& add)
{
    std::string namePart;
    std::string valuePart;
    bool inValue = false;
    bool quoted = false;
    // why: commas and "=" inside brackets belong to a default such as array(1, 2) or ['a' => 1].
    int nesting = 0;
    const auto addParameter = [&] {
        add(Trim(namePart), Trim(valuePart));
        namePart.clear();
        valuePart.clear();
        inValue = false;
    };
    for (const char c : parameterText) {
        if (c == '\0') {
            quoted = !quoted;
            continue;
        }
        if (!quoted && nesting == 0) {
            if (c == ',') {
                addParameter();
                continue;
            }
            if (c == '=') {
                inValue = true;
                continue;
            }
        }
        if (!quoted) {
            if (c == '(' || c == '[')
                ++nesting;
            else if ((c == ')' || c == ']') && nesting > 0)
                --nesting;
        }
        (inValue ? valuePart : namePart) += c;
    }
    if (!namePart.empty())
        addParameter();
}

void AppendParameter(std::string& text, const std::string& name, const std::string& defaultValue)
{
    if (!text.empty())
        text += ", ";
    text += name;
    if (!defaultValue.empty())
        text += " = " + defaultValue;
}

} // namespace

int TPHPList::Count() const
{
    MakeItems();
    return FItems ? static_cast<int>(FItems->size()) : 0;
}

TPHP* TPHPList::Items(int index) const
{
    if (index < 0 || index >= Count())
        throw EListError(Format("List index out of bounds (%d)", {index}));
    return (*FItems)[static_cast<size_t>(index)].get();
}

int TPHPList::Add(std::unique_ptr<TPHP> item)
{
    MakeItems();
    AddMade(std::move(item));
    return static_cast<int>(FItems->size()) - 1;
}

void TPHPList::AddMade(std::unique_ptr<TPHP> item) const
{
    if (!FItems)
        FItems = std::make_unique<TItems>();
    FItems->push_back(std::move(item));
}

TPHP* TPHPList::FindByName(const TPHP& item) const
{
    MakeItems();
    if (FItems)
        for (const auto& candidate : *FItems)
            if (candidate->Name == item.Name)
                return candidate.get();
    return nullptr;
}

TPHPParameterList::TPHPParameterList(std::string_view parameterText)
{
    if (parameterText.empty())
        return;
    const size_t length = parameterText.size();
    FParameterText = std::make_unique_for_overwrite<std::byte[]>(sizeof length + length);
    std::memcpy(FParameterText.get(), &length, sizeof length);
    std::memcpy(FParameterText.get() + sizeof length, parameterText.data(), length);
}

std::string_view TPHPParameterList::ParameterText() const
{
    if (!FParameterText)
        return {};
    size_t length = 0;
    std::memcpy(&length, FParameterText.get(), sizeof length);
    return {reinterpret_cast<const char*>(FParameterText.get() + sizeof length), length};
}

void TPHPParameterList::MakeItems() const
{
    std::call_once(FMade, [this] {
        SplitParameters(ParameterText(), [this](std::string name, std::string defaultValue) {
            AddMade(std::make_unique<TPHPParameter>(std::move(name), std::move(defaultValue)));
        });
    });
}

int TPHPParameterList::Add(std::unique_ptr<TPHPParameter> item)
{
    const int index = TPHPList::Add(std::move(item));
    // why: Text now reads the items, which include the new one.
    FParameterText.reset();
    return index;
}

std::string TPHPParameterList::Text() const
{
    std::string text;
    if (FParameterText) {
        SplitParameters(ParameterText(), [&text](const std::string& name, const std::string& defaultValue) {
            AppendParameter(text, name, defaultValue);
        });
        return text;
    }
    for (int i = 0; i < Count(); ++i)
        AppendParameter(text, Items(i)->Name, Items(i)->DefaultValue);
    return text;
}

TPHPFunction::TPHPFunction(std::string name, std::string_view parameterText)
    : TPHPCaret(std::move(name)), Params(parameterText)
{
}

TPHPInclude::TPHPInclude(std::string_view text, std::string_view keyword) : TPHPCaret(Trim(text))
{
    const auto unwrap = [this](char first, char last) {
        // A lone quote is its own first and last character and unwraps to nothing.
        if (!Name.empty() && Name.front() == first && Name.back() == last)
            Name = Name.size() < 2 ? std::string() : Name.substr(1, Name.size() - 2);
    };
    unwrap('(', ')');
    unwrap('"', '"');
    unwrap('\'', '\'');
    if (keyword == "include_once")
        Kind = ikIncludeOnce;
    else if (keyword == "require")
        Kind = ikRequire;
    else if (keyword == "require_once")
        Kind = ikRequireOnce;
}
