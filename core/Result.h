#pragma once

#include <cassert>
#include <utility>
#include <variant>

namespace Prx
{

// Wraps an error value so that CResult<T, E> can be built from it even when T and E convert into each other.
template <class E>
struct SError
{
    E value;
};

template <class E>
SError<E> MakeError(E error)
{
    return SError<E>{error};
}

// A value or an expected failure (a small error enum). Failures are values, never exceptions.
template <class T, class E>
class CResult
{
public:
    CResult(T value) : m_state(std::in_place_index<0>, std::move(value)) {}
    CResult(SError<E> error) : m_state(std::in_place_index<1>, error.value) {}

    bool HasValue() const { return m_state.index() == 0; }
    explicit operator bool() const { return HasValue(); }

    T& Value() &
    {
        assert(HasValue());
        return std::get<0>(m_state);
    }
    const T& Value() const&
    {
        assert(HasValue());
        return std::get<0>(m_state);
    }
    T&& Value() &&
    {
        assert(HasValue());
        return std::get<0>(std::move(m_state));
    }
    E Error() const
    {
        assert(!HasValue());
        return std::get<1>(m_state);
    }

    T& operator*() & { return Value(); }
    const T& operator*() const& { return Value(); }
    T* operator->() { return &Value(); }
    const T* operator->() const { return &Value(); }

private:
    std::variant<T, E> m_state;
};

} // namespace Prx
