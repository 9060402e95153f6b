/*
 * Works out, at compile time, how many fields an aggregate has and what type each one is.
 * aggregate_size_v counts upward by asking initialisable_with whether B accepts N placeholder
 * values. aggregate_field_t passes that count to aggregate_field_types, whose return type lists
 * the field types in declaration order, and FieldTypeAt picks one entry from the list. The
 * functions that take part are used for their types and constant results, so no B is ever
 * constructed. The count must come first, because a structured binding compiles only with exactly
 * as many names as there are fields.
 */
#pragma once
// The fields of a plain aggregate, found without a reflection library: the
// count by trial aggregate initialisation and the types by structured
// binding. Bundles of system parameters are small, so counting up from zero
// is cheap; libraries that search up to sizeof(T) * CHAR_BIT fields cost
// gigabytes of compiler memory on structs holding large members.

#include <cstddef>
#include <tuple>
#include <type_traits>
#include <utility>

namespace engine::detail {

// Converts to any field type; only ever named in unevaluated contexts.
struct AnyField {
    // T is deduced from the field being initialised, so the conversion yields that field's own
    // type and braces find no narrowing to reject. The operator is declared without a body, which
    // is enough for a requires expression or decltype; a call that was really evaluated would fail
    // to link.
    template <class T>
    operator T() const noexcept;
};

// Ignores its index. It exists so that a pack of indices can be expanded into the same number of
// AnyField values.
template <std::size_t>
using AnyFieldAt = AnyField;

template <class B, std::size_t... I>
constexpr bool initialisable_with(std::index_sequence<I...>) {
    // B is a template parameter, so an initialisation that does not compile makes the requires
    // expression false instead of stopping the build. Too many initialisers is such a case, and so
    // is leaving out a field that has no default.
    return requires { B{AnyFieldAt<I>{}...}; };
}

// Has to equal the largest branch in aggregate_field_types. Raising it alone would let a count
// through that no branch there handles.
inline constexpr std::size_t MAX_AGGREGATE_FIELDS = 32;

// The exact count is the one that initialises while one more does not: fewer
// may fail too, when a field has no default.
template <class B, std::size_t N = 0>
constexpr std::size_t aggregate_field_count() {
    // Ends the recursion for a type that matches no count up to 32. A struct of 33 fields accepts
    // both 32 and 33 initialisers, so N = 32 is passed over and N = 33 arrives here. Without this
    // stop the compiler would go on instantiating until its own depth limit and report something
    // far less clear.
    if constexpr (N > MAX_AGGREGATE_FIELDS) {
        // The condition depends on N, so it is checked only when this branch is instantiated, not
        // for types that were counted successfully.
        static_assert(N <= MAX_AGGREGATE_FIELDS, "aggregate has too many fields to decompose");
        return 0;
    } else if constexpr (initialisable_with<B>(std::make_index_sequence<N>{}) &&
                         !initialisable_with<B>(std::make_index_sequence<N + 1>{})) {
        // For struct { int a; float b; }, N = 0 and N = 1 are passed over because one more
        // initialiser still works; N = 2 works while 3 fails, so the answer is 2. If neither field
        // had a default, 0 and 1 would fail outright and the search would still arrive at 2.
        return N;
    } else {
        // Sits in an if constexpr branch that is discarded once a count matches, and that is what
        // ends the chain of instantiations. One function is instantiated per step, so the depth
        // follows the number of fields.
        return aggregate_field_count<B, N + 1>();
    }
}

// An empty tag that carries a list of types. It stores no values, so it can be returned by value
// even when the listed types are references or cannot be copied, moved or default-constructed.
template <class... T>
struct FieldTypes {};

// Returns a FieldTypes whose arguments are the field types of B; N has to be the exact field
// count. The return type is deduced, so the body is compiled but is meant never to run:
// aggregate_field_t calls it inside decltype. Keep any new use unevaluated too, since `b` is null
// and the branches bind through it. The number of names in each binding is written out in the
// source, hence one branch per count, with if constexpr discarding the ones whose number of names
// would not fit B.
template <class B, std::size_t N>
auto aggregate_field_types() {
    // Gives the bindings an lvalue of type B without constructing one, so B needs no usable
    // default constructor.
    B* b = nullptr;
    if constexpr (N == 0) {
        // With no fields there is nothing to bind. The list is empty, and asking aggregate_field_t
        // for an index of such a type fails to compile.
        return FieldTypes<>{};
    }
    else if constexpr (N == 1) {
        // Binding by reference copies nothing, so aggregates with move-only or immovable fields
        // are accepted.
        auto& [f0] = *b;
        // decltype on a structured binding name gives the field's declared type, not a reference
        // to it: an int field yields int, and a field declared as const T& stays const T&.
        return FieldTypes<decltype(f0)>{};
    }
    else if constexpr (N == 2) {
        // For struct { int a; std::string b; } f0 is a and f1 is b, so the result is
        // FieldTypes<int, std::string>. Binding order is declaration order, which is what makes
        // the index in aggregate_field_t meaningful.
        auto& [f0, f1] = *b;
        return FieldTypes<decltype(f0), decltype(f1)>{};
    }
    else if constexpr (N == 3) {
        auto& [f0, f1, f2] = *b;
        return FieldTypes<decltype(f0), decltype(f1), decltype(f2)>{};
    }
    else if constexpr (N == 4) {
        auto& [f0, f1, f2, f3] = *b;
        return FieldTypes<decltype(f0), decltype(f1), decltype(f2), decltype(f3)>{};
    }
    else if constexpr (N == 5) {
        auto& [f0, f1, f2, f3, f4] = *b;
        return FieldTypes<decltype(f0), decltype(f1), decltype(f2), decltype(f3), decltype(f4)>{};
    }
    else if constexpr (N == 6) {
        auto& [f0, f1, f2, f3, f4, f5] = *b;
        return FieldTypes<decltype(f0), decltype(f1), decltype(f2), decltype(f3), decltype(f4), decltype(f5)>{};
    }
    else if constexpr (N == 7) {
        auto& [f0, f1, f2, f3, f4, f5, f6] = *b;
        return FieldTypes<decltype(f0), decltype(f1), decltype(f2), decltype(f3), decltype(f4), decltype(f5), decltype(f6)>{};
    }
    else if constexpr (N == 8) {
        auto& [f0, f1, f2, f3, f4, f5, f6, f7] = *b;
        return FieldTypes<decltype(f0), decltype(f1), decltype(f2), decltype(f3), decltype(f4), decltype(f5), decltype(f6), decltype(f7)>{};
    }
    else if constexpr (N == 9) {
        // Structured binding also sets rules for B: its fields must be accessible from here and
        // must all be direct members of the same class, either B or one base. Fields split between
        // a base and B do not decompose.
        auto& [f0, f1, f2, f3, f4, f5, f6, f7, f8] = *b;
        return FieldTypes<decltype(f0), decltype(f1), decltype(f2), decltype(f3), decltype(f4), decltype(f5), decltype(f6), decltype(f7), decltype(f8)>{};
    }
    else if constexpr (N == 10) {
        auto& [f0, f1, f2, f3, f4, f5, f6, f7, f8, f9] = *b;
        return FieldTypes<decltype(f0), decltype(f1), decltype(f2), decltype(f3), decltype(f4), decltype(f5), decltype(f6), decltype(f7), decltype(f8), decltype(f9)>{};
    }
    else if constexpr (N == 11) {
        auto& [f0, f1, f2, f3, f4, f5, f6, f7, f8, f9, f10] = *b;
        return FieldTypes<decltype(f0), decltype(f1), decltype(f2), decltype(f3), decltype(f4), decltype(f5), decltype(f6), decltype(f7), decltype(f8), decltype(f9), decltype(f10)>{};
    }
    else if constexpr (N == 12) {
        auto& [f0, f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11] = *b;
        return FieldTypes<decltype(f0), decltype(f1), decltype(f2), decltype(f3), decltype(f4), decltype(f5), decltype(f6), decltype(f7), decltype(f8), decltype(f9), decltype(f10), decltype(f11)>{};
    }
    else if constexpr (N == 13) {
        auto& [f0, f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12] = *b;
        return FieldTypes<decltype(f0), decltype(f1), decltype(f2), decltype(f3), decltype(f4), decltype(f5), decltype(f6), decltype(f7), decltype(f8), decltype(f9), decltype(f10), decltype(f11), decltype(f12)>{};
    }
    else if constexpr (N == 14) {
        auto& [f0, f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12, f13] = *b;
        return FieldTypes<decltype(f0), decltype(f1), decltype(f2), decltype(f3), decltype(f4), decltype(f5), decltype(f6), decltype(f7), decltype(f8), decltype(f9), decltype(f10), decltype(f11), decltype(f12), decltype(f13)>{};
    }
    else if constexpr (N == 15) {
        auto& [f0, f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12, f13, f14] = *b;
        return FieldTypes<decltype(f0), decltype(f1), decltype(f2), decltype(f3), decltype(f4), decltype(f5), decltype(f6), decltype(f7), decltype(f8), decltype(f9), decltype(f10), decltype(f11), decltype(f12), decltype(f13), decltype(f14)>{};
    }
    else if constexpr (N == 16) {
        // Three things have to agree in every branch: the number in the condition, the names bound
        // and the decltype list. A wrong number of names stops the build as soon as a type of that
        // size is used. A decltype left off the end shows up only when the last index is
        // requested, and two swapped entries would compile and give wrong types.
        auto& [f0, f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12, f13, f14, f15] = *b;
        return FieldTypes<decltype(f0), decltype(f1), decltype(f2), decltype(f3), decltype(f4), decltype(f5), decltype(f6), decltype(f7), decltype(f8), decltype(f9), decltype(f10), decltype(f11), decltype(f12), decltype(f13), decltype(f14), decltype(f15)>{};
    }
    else if constexpr (N == 17) {
        auto& [f0, f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12, f13, f14, f15, f16] = *b;
        return FieldTypes<decltype(f0), decltype(f1), decltype(f2), decltype(f3), decltype(f4), decltype(f5), decltype(f6), decltype(f7), decltype(f8), decltype(f9), decltype(f10), decltype(f11), decltype(f12), decltype(f13), decltype(f14), decltype(f15), decltype(f16)>{};
    }
    else if constexpr (N == 18) {
        auto& [f0, f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12, f13, f14, f15, f16, f17] = *b;
        return FieldTypes<decltype(f0), decltype(f1), decltype(f2), decltype(f3), decltype(f4), decltype(f5), decltype(f6), decltype(f7), decltype(f8), decltype(f9), decltype(f10), decltype(f11), decltype(f12), decltype(f13), decltype(f14), decltype(f15), decltype(f16), decltype(f17)>{};
    }
    else if constexpr (N == 19) {
        auto& [f0, f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12, f13, f14, f15, f16, f17, f18] = *b;
        return FieldTypes<decltype(f0), decltype(f1), decltype(f2), decltype(f3), decltype(f4), decltype(f5), decltype(f6), decltype(f7), decltype(f8), decltype(f9), decltype(f10), decltype(f11), decltype(f12), decltype(f13), decltype(f14), decltype(f15), decltype(f16), decltype(f17), decltype(f18)>{};
    }
    else if constexpr (N == 20) {
        auto& [f0, f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12, f13, f14, f15, f16, f17, f18, f19] = *b;
        return FieldTypes<decltype(f0), decltype(f1), decltype(f2), decltype(f3), decltype(f4), decltype(f5), decltype(f6), decltype(f7), decltype(f8), decltype(f9), decltype(f10), decltype(f11), decltype(f12), decltype(f13), decltype(f14), decltype(f15), decltype(f16), decltype(f17), decltype(f18), decltype(f19)>{};
    }
    else if constexpr (N == 21) {
        auto& [f0, f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12, f13, f14, f15, f16, f17, f18, f19, f20] = *b;
        return FieldTypes<decltype(f0), decltype(f1), decltype(f2), decltype(f3), decltype(f4), decltype(f5), decltype(f6), decltype(f7), decltype(f8), decltype(f9), decltype(f10), decltype(f11), decltype(f12), decltype(f13), decltype(f14), decltype(f15), decltype(f16), decltype(f17), decltype(f18), decltype(f19), decltype(f20)>{};
    }
    else if constexpr (N == 22) {
        auto& [f0, f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12, f13, f14, f15, f16, f17, f18, f19, f20, f21] = *b;
        return FieldTypes<decltype(f0), decltype(f1), decltype(f2), decltype(f3), decltype(f4), decltype(f5), decltype(f6), decltype(f7), decltype(f8), decltype(f9), decltype(f10), decltype(f11), decltype(f12), decltype(f13), decltype(f14), decltype(f15), decltype(f16), decltype(f17), decltype(f18), decltype(f19), decltype(f20), decltype(f21)>{};
    }
    else if constexpr (N == 23) {
        auto& [f0, f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12, f13, f14, f15, f16, f17, f18, f19, f20, f21, f22] = *b;
        return FieldTypes<decltype(f0), decltype(f1), decltype(f2), decltype(f3), decltype(f4), decltype(f5), decltype(f6), decltype(f7), decltype(f8), decltype(f9), decltype(f10), decltype(f11), decltype(f12), decltype(f13), decltype(f14), decltype(f15), decltype(f16), decltype(f17), decltype(f18), decltype(f19), decltype(f20), decltype(f21), decltype(f22)>{};
    }
    else if constexpr (N == 24) {
        // The names f0 to f23 are local to this branch, so branches can reuse them, and none of
        // them is read; each serves only as an operand of decltype.
        auto& [f0, f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12, f13, f14, f15, f16, f17, f18, f19, f20, f21, f22, f23] = *b;
        return FieldTypes<decltype(f0), decltype(f1), decltype(f2), decltype(f3), decltype(f4), decltype(f5), decltype(f6), decltype(f7), decltype(f8), decltype(f9), decltype(f10), decltype(f11), decltype(f12), decltype(f13), decltype(f14), decltype(f15), decltype(f16), decltype(f17), decltype(f18), decltype(f19), decltype(f20), decltype(f21), decltype(f22), decltype(f23)>{};
    }
    else if constexpr (N == 25) {
        auto& [f0, f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12, f13, f14, f15, f16, f17, f18, f19, f20, f21, f22, f23, f24] = *b;
        return FieldTypes<decltype(f0), decltype(f1), decltype(f2), decltype(f3), decltype(f4), decltype(f5), decltype(f6), decltype(f7), decltype(f8), decltype(f9), decltype(f10), decltype(f11), decltype(f12), decltype(f13), decltype(f14), decltype(f15), decltype(f16), decltype(f17), decltype(f18), decltype(f19), decltype(f20), decltype(f21), decltype(f22), decltype(f23), decltype(f24)>{};
    }
    else if constexpr (N == 26) {
        auto& [f0, f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12, f13, f14, f15, f16, f17, f18, f19, f20, f21, f22, f23, f24, f25] = *b;
        return FieldTypes<decltype(f0), decltype(f1), decltype(f2), decltype(f3), decltype(f4), decltype(f5), decltype(f6), decltype(f7), decltype(f8), decltype(f9), decltype(f10), decltype(f11), decltype(f12), decltype(f13), decltype(f14), decltype(f15), decltype(f16), decltype(f17), decltype(f18), decltype(f19), decltype(f20), decltype(f21), decltype(f22), decltype(f23), decltype(f24), decltype(f25)>{};
    }
    else if constexpr (N == 27) {
        auto& [f0, f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12, f13, f14, f15, f16, f17, f18, f19, f20, f21, f22, f23, f24, f25, f26] = *b;
        return FieldTypes<decltype(f0), decltype(f1), decltype(f2), decltype(f3), decltype(f4), decltype(f5), decltype(f6), decltype(f7), decltype(f8), decltype(f9), decltype(f10), decltype(f11), decltype(f12), decltype(f13), decltype(f14), decltype(f15), decltype(f16), decltype(f17), decltype(f18), decltype(f19), decltype(f20), decltype(f21), decltype(f22), decltype(f23), decltype(f24), decltype(f25), decltype(f26)>{};
    }
    else if constexpr (N == 28) {
        auto& [f0, f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12, f13, f14, f15, f16, f17, f18, f19, f20, f21, f22, f23, f24, f25, f26, f27] = *b;
        return FieldTypes<decltype(f0), decltype(f1), decltype(f2), decltype(f3), decltype(f4), decltype(f5), decltype(f6), decltype(f7), decltype(f8), decltype(f9), decltype(f10), decltype(f11), decltype(f12), decltype(f13), decltype(f14), decltype(f15), decltype(f16), decltype(f17), decltype(f18), decltype(f19), decltype(f20), decltype(f21), decltype(f22), decltype(f23), decltype(f24), decltype(f25), decltype(f26), decltype(f27)>{};
    }
    else if constexpr (N == 29) {
        auto& [f0, f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12, f13, f14, f15, f16, f17, f18, f19, f20, f21, f22, f23, f24, f25, f26, f27, f28] = *b;
        return FieldTypes<decltype(f0), decltype(f1), decltype(f2), decltype(f3), decltype(f4), decltype(f5), decltype(f6), decltype(f7), decltype(f8), decltype(f9), decltype(f10), decltype(f11), decltype(f12), decltype(f13), decltype(f14), decltype(f15), decltype(f16), decltype(f17), decltype(f18), decltype(f19), decltype(f20), decltype(f21), decltype(f22), decltype(f23), decltype(f24), decltype(f25), decltype(f26), decltype(f27), decltype(f28)>{};
    }
    else if constexpr (N == 30) {
        auto& [f0, f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12, f13, f14, f15, f16, f17, f18, f19, f20, f21, f22, f23, f24, f25, f26, f27, f28, f29] = *b;
        return FieldTypes<decltype(f0), decltype(f1), decltype(f2), decltype(f3), decltype(f4), decltype(f5), decltype(f6), decltype(f7), decltype(f8), decltype(f9), decltype(f10), decltype(f11), decltype(f12), decltype(f13), decltype(f14), decltype(f15), decltype(f16), decltype(f17), decltype(f18), decltype(f19), decltype(f20), decltype(f21), decltype(f22), decltype(f23), decltype(f24), decltype(f25), decltype(f26), decltype(f27), decltype(f28), decltype(f29)>{};
    }
    else if constexpr (N == 31) {
        auto& [f0, f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12, f13, f14, f15, f16, f17, f18, f19, f20, f21, f22, f23, f24, f25, f26, f27, f28, f29, f30] = *b;
        return FieldTypes<decltype(f0), decltype(f1), decltype(f2), decltype(f3), decltype(f4), decltype(f5), decltype(f6), decltype(f7), decltype(f8), decltype(f9), decltype(f10), decltype(f11), decltype(f12), decltype(f13), decltype(f14), decltype(f15), decltype(f16), decltype(f17), decltype(f18), decltype(f19), decltype(f20), decltype(f21), decltype(f22), decltype(f23), decltype(f24), decltype(f25), decltype(f26), decltype(f27), decltype(f28), decltype(f29), decltype(f30)>{};
    }
    else if constexpr (N == 32) {
        // The last branch, matching MAX_AGGREGATE_FIELDS. For a larger N no return statement would
        // remain, the return type would be deduced as void, and FieldTypeAt would have no
        // definition to match it. Add a branch here whenever the limit is raised.
        auto& [f0, f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12, f13, f14, f15, f16, f17, f18, f19, f20, f21, f22, f23, f24, f25, f26, f27, f28, f29, f30, f31] = *b;
        return FieldTypes<decltype(f0), decltype(f1), decltype(f2), decltype(f3), decltype(f4), decltype(f5), decltype(f6), decltype(f7), decltype(f8), decltype(f9), decltype(f10), decltype(f11), decltype(f12), decltype(f13), decltype(f14), decltype(f15), decltype(f16), decltype(f17), decltype(f18), decltype(f19), decltype(f20), decltype(f21), decltype(f22), decltype(f23), decltype(f24), decltype(f25), decltype(f26), decltype(f27), decltype(f28), decltype(f29), decltype(f30), decltype(f31)>{};
    }
}

// Naming the count as a variable template gives each B one constant that later uses share. It can
// be used wherever a constant expression is needed, as in the template argument of
// aggregate_field_types below.
template <class B>
inline constexpr std::size_t aggregate_size_v = aggregate_field_count<B>();

// Left without a definition, so a List that is not a FieldTypes is a compile error instead of a
// wrong type.
template <std::size_t I, class List>
struct FieldTypeAt;
// Unpacks the list into a std::tuple type purely to index it; no tuple object is made, so the
// field types need not be constructible. For struct { int a; float b; } and I = 1, the list is
// FieldTypes<int, float> and the result is float. An index at or past the field count does not
// compile.
template <std::size_t I, class... T>
struct FieldTypeAt<I, FieldTypes<T...>> {
    using type = std::tuple_element_t<I, std::tuple<T...>>;
};

// The declared type of field I of B.
template <std::size_t I, class B>
using aggregate_field_t =
    typename FieldTypeAt<I, decltype(aggregate_field_types<B, aggregate_size_v<B>>())>::type;

}  // namespace engine::detail
