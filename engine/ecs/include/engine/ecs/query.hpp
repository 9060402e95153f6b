/*
 * Turns a list of item types into typed iteration over a World's component storages. The list is
 * split at compile time into fetches, which yield values, and filters, which only test. Building a
 * query picks the smallest storage among its required components as the one to walk, or collects
 * the entities of an Or when nothing else is required. For each entity there, the fetches record a
 * slot per item, the filters then accept or reject, and the recorded slots give the values on
 * dereference. The same matching serves lookups by entity.
 */
#pragma once
// Queries: `Query<Entity, const A&, Mut<B>, Opt<const C&>, With<D>, Without<E>,
// Added<F>, Changed<G>, Or<...>>`. Iteration walks the smallest required
// storage in spawn order and looks the rest up, so it never allocates.

#include "engine/ecs/world.hpp"

#include <algorithm>
#include <array>
#include <expected>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

namespace engine {

// The filter types are empty tags: they select a FilterTraits specialization and add nothing to
// the yielded item, so Query<const A&, With<B>> yields a plain const A&.
template <class T>
struct With {};
template <class T>
struct Without {};
template <class T>
struct Added {};
template <class T>
struct Changed {};
template <class... F>
struct Or {};
// Opt<const T&> yields `const T*`, Opt<Mut<T>> an empty-or-not Mut<T>.
template <class T>
struct Opt {};

enum class QuerySingleError { NoEntities, MultipleEntities };
inline std::string_view message(QuerySingleError e) {
    return e == QuerySingleError::NoEntities ? "no entity matches the query"
                                             : "more than one entity matches the query";
}

// last_run is the threshold for Added and Changed; this_run is only handed on to each fetched
// Mut<T>.
struct QueryTicks {
    Tick last_run = 0;
    Tick this_run = 0;
};

namespace detail {

inline constexpr std::uint32_t NO_SLOT = StorageBase::NONE;

// The traits tell QueryImpl how to handle one item: init caches what it needs from the world,
// match finds the slot, and fetch reads it. The assertion depends on I, so it fires only when an
// unsupported item type is really used.
template <class I>
struct FetchTraits {
    static_assert(sizeof(I) == 0,
                  "query items are Entity, const T&, Mut<T>, Opt<const T&> or Opt<Mut<T>>, plus filters");
};

template <>
struct FetchTraits<Entity> {
    // An item with drives set to true rejects entities that lack its component, so walking its
    // storage alone can't miss a match. Entity rejects nothing and has no storage, hence false and
    // a null driver.
    static constexpr bool drives = false;
    using State = int;
    using Out = Entity;
    // The int is a dummy that keeps the state tuple aligned with the item list.
    static State init(World&) { return 0; }
    static StorageBase* driver(State) { return nullptr; }
    static bool match(State, Entity, std::uint32_t&) { return true; }
    static Out fetch(State, Entity e, std::uint32_t, QueryTicks) { return e; }
};

template <class T>
struct FetchTraits<const T&> {
    static constexpr bool drives = true;
    using State = Storage<T>*;
    using Out = const T&;
    static State init(World& w) { return &w.storage<T>(); }
    static StorageBase* driver(State s) { return s; }
    static bool match(State s, Entity e, std::uint32_t& slot) {
        slot = s->find(e);
        return slot != NO_SLOT;
    }
    static Out fetch(State s, Entity, std::uint32_t slot, QueryTicks) { return s->value_at(slot); }
};

template <class T>
struct FetchTraits<Mut<T>> {
    static constexpr bool drives = true;
    using State = Storage<T>*;
    using Out = Mut<T>;
    static State init(World& w) { return &w.storage<T>(); }
    static StorageBase* driver(State s) { return s; }
    static bool match(State s, Entity e, std::uint32_t& slot) {
        slot = s->find(e);
        return slot != NO_SLOT;
    }
    static Out fetch(State s, Entity, std::uint32_t slot, QueryTicks t) {
        // The Mut points straight at the value and its changed tick inside the storage, so it is
        // only good while that slot stays where it is.
        return Mut<T>(&s->value_at(slot), s->changed_ptr(slot), s->added_at(slot), t.last_run, t.this_run);
    }
};

template <class T>
struct FetchTraits<Opt<const T&>> {
    // An optional component must not drive: walking its storage would leave out the entities that
    // lack it.
    static constexpr bool drives = false;
    using State = Storage<T>*;
    using Out = const T*;
    static State init(World& w) { return &w.storage<T>(); }
    static StorageBase* driver(State) { return nullptr; }
    static bool match(State s, Entity e, std::uint32_t& slot) {
        slot = s->find(e);
        // The entity matches either way; slot may now be NO_SLOT, which fetch has to check before
        // it reads.
        return true;
    }
    static Out fetch(State s, Entity, std::uint32_t slot, QueryTicks) {
        return slot == NO_SLOT ? nullptr : &s->value_at(slot);
    }
};

template <class T>
struct FetchTraits<Opt<Mut<T>>> {
    static constexpr bool drives = false;
    using State = Storage<T>*;
    using Out = Mut<T>;
    static State init(World& w) { return &w.storage<T>(); }
    static StorageBase* driver(State) { return nullptr; }
    static bool match(State s, Entity e, std::uint32_t& slot) {
        slot = s->find(e);
        return true;
    }
    static Out fetch(State s, Entity e, std::uint32_t slot, QueryTicks t) {
        if (slot == NO_SLOT) return {};
        return FetchTraits<Mut<T>>::fetch(s, e, slot, t);
    }
};

template <class F>
struct FilterTraits;

template <class T>
struct FilterTraits<With<T>> {
    static constexpr bool drives = true;
    using State = Storage<T>*;
    static State init(World& w) { return &w.storage<T>(); }
    static StorageBase* driver(State s) { return s; }
    static bool test(State s, Entity e, QueryTicks) { return s->contains(e); }
};
template <class T>
struct FilterTraits<Without<T>> {
    // The wanted entities are just the ones missing from this storage, so it can't be walked to
    // find them.
    static constexpr bool drives = false;
    using State = Storage<T>*;
    static State init(World& w) { return &w.storage<T>(); }
    static StorageBase* driver(State) { return nullptr; }
    static bool test(State s, Entity e, QueryTicks) { return !s->contains(e); }
};
// Added and Changed: the component is there and its tick is newer than the
// system's last run.
template <class T, Tick (StorageBase::*TickAt)(std::size_t) const>
struct TickFilter {
    static constexpr bool drives = true;
    using State = Storage<T>*;
    static State init(World& w) { return &w.storage<T>(); }
    static StorageBase* driver(State s) { return s; }
    static bool test(State s, Entity e, QueryTicks t) {
        auto slot = s->find(e);
        // The comparison is strict: with last_run 7, a tick of 7 is rejected and 8 accepted. The
        // slot check comes first because NO_SLOT is no valid position.
        return slot != NO_SLOT && (s->*TickAt)(slot) > t.last_run;
    }
};
template <class T>
struct FilterTraits<Added<T>> : TickFilter<T, &StorageBase::added_at> {};
template <class T>
struct FilterTraits<Changed<T>> : TickFilter<T, &StorageBase::changed_at> {};
template <class... F>
struct FilterTraits<Or<F...>> {
    // No single alternative is required, since an entity may pass through another one, so an Or
    // never offers one storage as the driver.
    static constexpr bool drives = false;
    using State = std::tuple<typename FilterTraits<F>::State...>;
    static State init(World& w) { return State{FilterTraits<F>::init(w)...}; }
    static StorageBase* driver(const State&) { return nullptr; }
    static bool test(const State& s, Entity e, QueryTicks t) {
        return std::apply([&](const auto&... st) { return (FilterTraits<F>::test(st, e, t) || ...); }, s);
    }
    // The entities of every alternative's storage, with their spawn order
    // (for a query that has nothing else to walk).
    static void collect(const State& s, std::vector<std::pair<std::uint64_t, Entity>>& out) {
        std::apply(
            [&](const auto&... st) {
                // add dereferences the driver without a null check, so collect is only for an Or
                // that enumerable_or accepts. An entity present in several storages is added once
                // for each.
                auto add = [&](StorageBase* d) {
                    for (std::size_t i = 0; i < d->slot_count(); ++i)
                        if (d->entity_at(i) != Entity::PLACEHOLDER) out.emplace_back(d->seq_at(i), d->entity_at(i));
                };
                (add(FilterTraits<F>::driver(st)), ...);
            },
            s);
    }
};

// An Or whose alternatives all have a storage to walk can drive a query.
template <class F>
struct enumerable_or : std::false_type {};
// One alternative without a storage, such as Without<T> or a nested Or, rules this out, because
// entities matching only through it would not be collected.
template <class... F>
struct enumerable_or<Or<F...>> : std::bool_constant<(FilterTraits<F>::drives && ...)> {};

template <class T>
struct is_filter : std::false_type {};
template <class T>
struct is_filter<With<T>> : std::true_type {};
template <class T>
struct is_filter<Without<T>> : std::true_type {};
template <class T>
struct is_filter<Added<T>> : std::true_type {};
template <class T>
struct is_filter<Changed<T>> : std::true_type {};
template <class... F>
struct is_filter<Or<F...>> : std::true_type {};

// Filters become empty tuples and vanish in the concatenation, while the order of the rest is
// kept: Entity, With<D>, const A& gives tuple<Entity, const A&>.
template <class... Items>
using fetch_list = decltype(std::tuple_cat(
    std::declval<std::conditional_t<is_filter<Items>::value, std::tuple<>, std::tuple<Items>>>()...));
template <class... Items>
using filter_list = decltype(std::tuple_cat(
    std::declval<std::conditional_t<is_filter<Items>::value, std::tuple<Items>, std::tuple<>>>()...));

template <class Fetches, class Filters>
class QueryImpl;

template <class... F, class... Fl>
class QueryImpl<std::tuple<F...>, std::tuple<Fl...>> {
    static constexpr std::size_t N = sizeof...(F);
    static constexpr bool HAS_DRIVER = (FetchTraits<F>::drives || ...) || (FilterTraits<Fl>::drives || ...);
    // Nothing required but an Or of required components: the union of their
    // storages is walked, in spawn order.
    static constexpr bool BY_UNION = !HAS_DRIVER && (enumerable_or<Fl>::value || ...);
    // Filters don't count here: Query<With<A>> is rejected, as it would have nothing to yield.
    static_assert(N > 0, "a query needs at least one item");
    // Query<Entity, Without<A>> and Query<Opt<const A&>> both stop here, since neither names a
    // storage that holds all matches.
    static_assert(HAS_DRIVER || BY_UNION,
                  "a query needs a required component (const T&, Mut<T>, With, Added, Changed, or an Or of "
                  "them) to walk");

  public:
    using State = std::tuple<std::tuple<typename FetchTraits<F>::State...>,
                             std::tuple<typename FilterTraits<Fl>::State...>>;
    using Item =
        std::conditional_t<N == 1, typename FetchTraits<std::tuple_element_t<0, std::tuple<F...>>>::Out,
                           std::tuple<typename FetchTraits<F>::Out...>>;
    // What get() and single() hand back: a pointer for a lone reference item.
    using Value = std::conditional_t<std::is_reference_v<Item>, std::remove_reference_t<Item>*, Item>;

    // The state is a set of raw storage pointers and dummies, independent of the ticks, so one
    // state can serve many queries as long as those storages stay in place.
    static State init_state(World& w) {
        return State{std::tuple<typename FetchTraits<F>::State...>{FetchTraits<F>::init(w)...},
                     std::tuple<typename FilterTraits<Fl>::State...>{FilterTraits<Fl>::init(w)...}};
    }

    // The driver is chosen anew for each query from the current sizes. tidy() has to come before
    // any iterator takes the entity pointer and slot count from that storage.
    QueryImpl(const State& state, QueryTicks ticks) : state_(state), ticks_(ticks) {
        std::apply([&](auto&... s) { (consider(FetchTraits<F>::driver(s)), ...); }, std::get<0>(state_));
        std::apply([&](auto&... s) { (consider(FilterTraits<Fl>::driver(s)), ...); }, std::get<1>(state_));
        if (driver_) driver_->tidy();
        if constexpr (BY_UNION) gather_union();
    }

    struct sentinel {};
    // Walks the driving storage. The world's structure must not change while
    // a query is being iterated (systems change it through Commands).
    class iterator {
      public:
        using value_type = Item;
        using difference_type = std::ptrdiff_t;
        iterator() = default;
        // The iterator keeps a pointer to the query, which must therefore outlive it and stay
        // where it is. settle() moves it to the first match, so a fresh iterator is either
        // dereferenceable or at the end.
        explicit iterator(const QueryImpl* q) : q_(q) {
            if (q_->driver_) {
                ents_ = q_->driver_->entity_data();
                n_ = q_->driver_->slot_count();
            } else if constexpr (BY_UNION) {
                ents_ = q_->union_.data();
                n_ = q_->union_.size();
            }
            settle();
        }
        // Uses the slots that settle() stored for the current entity; calling it at the end would
        // read past the array.
        Item operator*() const { return q_->make(ents_[i_], slots_); }
        iterator& operator++() {
            ++i_;
            settle();
            return *this;
        }
        void operator++(int) { ++*this; }
        bool operator==(sentinel) const { return i_ >= n_; }

      private:
        // Stops at the current position if it matches, otherwise moves on, so callers step past a
        // handed-out entity first. Vacant slots hold the placeholder and are skipped. For a union,
        // i_ is an index into union_ rather than a storage slot, which does no harm because
        // match_one uses it only for items that drive.
        void settle() {
            while (i_ < n_) {
                Entity e = ents_[i_];
                if (e.index != Entity::PLACEHOLDER.index && q_->matches(e, i_, slots_)) return;
                ++i_;
            }
        }
        const QueryImpl* q_ = nullptr;
        const Entity* ents_ = nullptr;
        std::size_t i_ = 0;
        std::size_t n_ = 0;
        std::array<std::uint32_t, N> slots_{};
    };

    iterator begin() const { return iterator(this); }
    sentinel end() const { return {}; }

    // Applies the filters too, so an entity that has all the components can still give nullopt.
    // For a lone reference item the result is a pointer into the storage.
    std::optional<Value> get(Entity e) const {
        std::array<std::uint32_t, N> slots{};
        if (!lookup(e, slots)) return std::nullopt;
        return to_value(make(e, slots));
    }
    bool contains(Entity e) const {
        std::array<std::uint32_t, N> slots{};
        return lookup(e, slots);
    }
    // Exactly one match ("the window").
    std::expected<Value, QuerySingleError> single() const {
        auto it = begin();
        if (it == end()) return std::unexpected(QuerySingleError::NoEntities);
        // The value is taken before advancing, because the step overwrites the iterator's slots
        // while looking for a second match.
        Value v = to_value(*it);
        ++it;
        if (!(it == end())) return std::unexpected(QuerySingleError::MultipleEntities);
        return v;
    }
    bool is_empty() const { return begin() == end(); }
    // Walks and tests every candidate, so the cost grows with the driving storage and not with the
    // result; is_empty() stops at the first match.
    std::size_t count() const {
        std::size_t n = 0;
        for (auto it = begin(); !(it == end()); ++it) ++n;
        return n;
    }
    QueryTicks ticks() const { return ticks_; }

  private:
    bool lookup(Entity e, std::array<std::uint32_t, N>& slots) const {
        if constexpr (BY_UNION) {
            // The Or filter itself asks each alternative's storage.
            return matches(e, NO_SLOT, slots);
        } else {
            if (!driver_) return false;
            // Asking the driving storage first settles the required component and gives matches()
            // the slot it expects.
            auto slot = driver_->find(e);
            return slot != NO_SLOT && matches(e, slot, slots);
        }
    }
    void gather_union() {
        std::vector<std::pair<std::uint64_t, Entity>> found;
        bool done = false;
        auto take = [&]<class Filter>(const auto& st) {
            if constexpr (enumerable_or<Filter>::value) {
                // Only the first suitable Or is collected. Filters are combined with and, so its
                // entities already include every match, and matches() still tests the other
                // filters on them.
                if (!done) FilterTraits<Filter>::collect(st, found);
                done = true;
            }
        };
        [&]<std::size_t... I>(std::index_sequence<I...>) {
            (take.template operator()<Fl>(std::get<I>(std::get<1>(state_))), ...);
        }
        (std::index_sequence_for<Fl...>{});
        // Sorting restores spawn order and puts duplicates side by side for unique(). With A
        // holding e1 (4) and e2 (9), and B holding e2 (9) and e3 (2), the sorted list is 2, 4, 9,
        // 9 and union_ becomes e3, e1, e2.
        std::sort(found.begin(), found.end());
        found.erase(std::unique(found.begin(), found.end()), found.end());
        union_.reserve(found.size());
        for (const auto& [seq, e] : found) union_.push_back(e);
    }
    static Value to_value(Item&& item) {
        if constexpr (std::is_reference_v<Item>)
            return &item;
        else
            return std::move(item);
    }
    // On equal sizes the earlier candidate stays, and fetches are considered before filters. With
    // storages of 100, 3 and 3 entries the second one is walked.
    void consider(StorageBase* s) {
        if (s && (!driver_ || s->size() < driver_->size())) driver_ = s;
    }
    // `driver_slot` is e's slot in the driving storage, which needs no lookup.
    bool matches(Entity e, std::size_t driver_slot, std::array<std::uint32_t, N>& slots) const {
        bool ok = [&]<std::size_t... I>(std::index_sequence<I...>) {
            return (match_one<F>(std::get<I>(std::get<0>(state_)), e, driver_slot, slots[I]) && ...);
        }
        (std::index_sequence_for<F...>{});
        // Filters run only after every item has matched, and both folds stop at the first failure,
        // so slots may be partly filled when this returns false.
        if (!ok) return false;
        return std::apply([&](const auto&... s) { return (FilterTraits<Fl>::test(s, e, ticks_) && ...); },
                          std::get<1>(state_));
    }
    Item make(Entity e, const std::array<std::uint32_t, N>& slots) const {
        return [&]<std::size_t... I>(std::index_sequence<I...>)->Item {
            // A single item is returned bare instead of in a one-element tuple, which lets loops
            // bind it directly.
            if constexpr (N == 1) {
                return FetchTraits<F...>::fetch(std::get<0>(std::get<0>(state_)), e, slots[0], ticks_);
            } else {
                return Item(FetchTraits<F>::fetch(std::get<I>(std::get<0>(state_)), e, slots[I], ticks_)...);
            }
        }
        (std::index_sequence_for<F...>{});
    }

    template <class Fetch, class S>
    bool match_one(const S& state, Entity e, std::size_t driver_slot, std::uint32_t& slot) const {
        if constexpr (FetchTraits<Fetch>::drives) {
            // The check is by storage, not by item, so const A& also skips its lookup when With<A>
            // supplied the driver. The cast brings both pointers to the base type for comparison.
            if (static_cast<StorageBase*>(state) == driver_) {
                slot = static_cast<std::uint32_t>(driver_slot);
                return true;
            }
        }
        return FetchTraits<Fetch>::match(state, e, slot);
    }

    State state_;
    QueryTicks ticks_;
    // Stays null for a query walked by union, which is how the iterator knows to read union_
    // instead.
    StorageBase* driver_ = nullptr;
    std::vector<Entity> union_;  // only for queries walked by an Or
};

}  // namespace detail

template <class... Items>
class Query : public detail::QueryImpl<detail::fetch_list<Items...>, detail::filter_list<Items...>> {
    using Base = detail::QueryImpl<detail::fetch_list<Items...>, detail::filter_list<Items...>>;

  public:
    using Base::Base;
    using State = typename Base::State;
};

// A query outside any system: everything counts as added and changed.
template <class... Items>
Query<Items...> query(World& world, QueryTicks ticks = {0, 0}) {
    // A zero this_run means none was given, so the world's current tick is used. last_run stays at
    // 0 by default, which lets every tick from 1 up pass Added and Changed.
    if (ticks.this_run == 0) ticks.this_run = world.change_tick();
    return Query<Items...>(Query<Items...>::init_state(world), ticks);
}

}  // namespace engine
