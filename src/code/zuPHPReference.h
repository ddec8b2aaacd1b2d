#pragma once
// The code model: what the scanner found in one PHP document (classes, functions, member
// variables and include statements), each with the place where it starts. Plain data: nothing
// here knows about the editor, the tree or threads.
//
// Ownership: a list owns its items. A page is shared (std::shared_ptr) between its document and
// whoever still shows it, so a replaced page lives exactly as long as a tree still points into
// it and is freed after that.

#include "Platform/core/Types.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

class TPHP {
public:
    explicit TPHP(std::string name) : Name(std::move(name)) {}
    virtual ~TPHP() = default;
    TPHP(const TPHP&) = delete;
    TPHP& operator=(const TPHP&) = delete;

    std::string Name;
};

// An item with a place: Line is 1-based, Column a 1-based byte index into that line.
class TPHPCaret : public TPHP {
public:
    using TPHP::TPHP;
    std::int32_t Column = 0;
    std::int32_t Line = 0;
    // True while the item's node in the code tree is expanded; written on the GUI thread only.
    bool Expanded = false;
};

class TPHPParameter : public TPHP {
public:
    TPHPParameter(std::string name, std::string defaultValue) : TPHP(std::move(name)), DefaultValue(std::move(defaultValue)) {}
    // The text after "=", empty when there is none.
    std::string DefaultValue;
};

class TPHPList {
public:
    TPHPList() = default;
    virtual ~TPHPList() = default;
    TPHPList(const TPHPList&) = delete;
    TPHPList& operator=(const TPHPList&) = delete;

    int Count() const;
    // Raises EListError "List index out of bounds (%d)" outside 0 to Count - 1.
    TPHP* Items(int index) const;
    // Takes the item; returns its index.
    int Add(std::unique_ptr<TPHP> item);
    // The first item whose Name equals the given item's Name exactly; null when none.
    TPHP* FindByName(const TPHP& item) const;

protected:
    // Called before every access to the items: a list that makes its items on first use makes
    // them here, safely when several threads read it at once.
    virtual void MakeItems() const {}
    void AddMade(std::unique_ptr<TPHP> item) const;

private:
    using TItems = std::vector<std::unique_ptr<TPHP>>;
    // Made with the first item: most lists of a generated page, its functions' parameters, are
    // never split into items, and a pointer keeps each function 16 bytes smaller.
    mutable std::unique_ptr<TItems> FItems;
};

// A function's parameters. They are kept as the text the scanner collected and split into
// parameter objects only when someone asks for them: the code explorer needs only Text, and a
// generated file can declare hundreds of thousands of functions.
class TPHPParameterList : public TPHPList {
public:
    TPHPParameterList() = default;
    // Each complete string literal in `parameterText` is wrapped in NULs.
    explicit TPHPParameterList(std::string_view parameterText);

    TPHPParameter* Items(int index) const { return static_cast<TPHPParameter*>(TPHPList::Items(index)); }
    int Add(std::unique_ptr<TPHPParameter> item);
    // "$a, $b = 1": each name, with " = " and its default when it has one, joined by ", ".
    std::string Text() const;

protected:
    void MakeItems() const override;

private:
    std::string_view ParameterText() const;

    // invariant: what Text joins until a parameter is added; from then on null, and Text joins
    // the items. One heap block, its length first: a pointer here where a std::string would make
    // every function 24 bytes larger.
    std::unique_ptr<std::byte[]> FParameterText;
    mutable std::once_flag FMade;
};

class TCodeOutline;

class TPHPPage : public TPHPList {
public:
    // The code tree's scroll offset saved for this document (both values 0 or negative).
    TPoint ScrollOffset;
    // The items in the code tree's order, made once where the page was scanned; null until then.
    std::shared_ptr<const TCodeOutline> Outline;
};

using TPHPPageRef = std::shared_ptr<TPHPPage>;

class TPHPClass : public TPHPCaret {
public:
    TPHPClass(std::string name, std::string parentName) : TPHPCaret(std::move(name)), ParentName(std::move(parentName)) {}
    // The name after "extends"; empty when none.
    std::string ParentName;
    TPHPList Members;
};

class TPHPFunction : public TPHPCaret {
public:
    // Params are made of the parameter text, in which each complete string literal is wrapped in NULs.
    TPHPFunction(std::string name, std::string_view parameterText);
    TPHPParameterList Params;
};

// A member variable declared with "var"; Name is "$name" or "$name = " + the default's text.
class TPHPVar : public TPHPCaret {
public:
    using TPHPCaret::TPHPCaret;
};

class TPHPInclude : public TPHPCaret {
public:
    enum TKind : std::uint8_t { ikInclude = 0, ikIncludeOnce = 1, ikRequire = 2, ikRequireOnce = 3 };
    // Name is the text unwrapped of one pair of parentheses, then of double, then of single
    // quotes; Kind follows the keyword ("include" for an unknown one).
    TPHPInclude(std::string_view text, std::string_view keyword);
    std::uint8_t Kind = ikInclude;
};
