#pragma once
// TOnFirstUse: an object made by its maker when it is first used, for what a start need not
// pay for (the print engine asks the printing system for its printers as it is made).

#include <functional>
#include <memory>
#include <utility>

template <class T>
class TOnFirstUse {
public:
    explicit TOnFirstUse(std::function<std::unique_ptr<T>()> make) : FMake(std::move(make)) {}

    T& Get()
    {
        if (!FValue)
            FValue = FMake();
        return *FValue;
    }
    T& operator*() { return Get(); }
    T* operator->() { return &Get(); }
    bool Made() const { return FValue != nullptr; }

private:
    std::function<std::unique_ptr<T>()> FMake;
    std::unique_ptr<T> FValue;
};
