#pragma once
// FunctionTraits<F>: the return type, parameter types and class of a function pointer or a member
// function pointer (const or not, noexcept or not), for the registration templates.
#include <cstddef>

namespace qz::lua {

template <class... A>
struct TypeList {
  static constexpr std::size_t size = sizeof...(A);
};

template <class L>
struct Front;
template <class A0, class... A>
struct Front<TypeList<A0, A...>> {
  using type = A0;
  using rest = TypeList<A...>;
};

template <class F>
struct FunctionTraits;

template <class R, class... A, bool NE>
struct FunctionTraits<R (*)(A...) noexcept(NE)> {
  using Return = R;
  using Args = TypeList<A...>;
  using Class = void;
  static constexpr bool isMember = false;
};

template <class R, class C, class... A, bool NE>
struct FunctionTraits<R (C::*)(A...) noexcept(NE)> {
  using Return = R;
  using Args = TypeList<A...>;
  using Class = C;
  static constexpr bool isMember = true;
};

template <class R, class C, class... A, bool NE>
struct FunctionTraits<R (C::*)(A...) const noexcept(NE)> {
  using Return = R;
  using Args = TypeList<A...>;
  using Class = const C;
  static constexpr bool isMember = true;
};

}  // namespace qz::lua
