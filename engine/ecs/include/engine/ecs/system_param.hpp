/*
 * Turns a system's parameter types into the handles it works with during one run. State from
 * init() outlives the run, and each fetch() combines it with the world and the system's
 * SystemMeta. missing() has to come back empty before fetch(), because the versions for required
 * resources use what they look up without a null check. Handles hold pointers into the world, the
 * state or the meta, so all three must stay in place while a handle is in use. Resource handles
 * detect changes by comparing the box's ticks with last_run, and ResMut stamps its writes with
 * this_run.
 */
#pragma once
// System parameters. Each parameter type P has a SystemParam<P> that keeps
// per-system state, names a required resource that is missing, and fetches P
// from the world for one run. Plain aggregates of parameters are bundles,
// fetched field by field.

#include "engine/ecs/aggregate_fields.hpp"
#include "engine/ecs/commands.hpp"
#include "engine/ecs/messages.hpp"
#include "engine/ecs/query.hpp"
#include "engine/ecs/world.hpp"

#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

namespace engine {

// What a running system knows about itself.
struct SystemMeta {
    std::string name;
    // Starts at 0 while the world's tick starts at 1, so on a first run even a resource inserted
    // at tick 1 counts as added and changed (1 > 0).
    Tick last_run = 0;
    Tick this_run = 0;
    // Lives here rather than in a parameter's state, so all Commands parameters of one system are
    // given the same queue.
    CommandQueue commands;
};

// Declared but not defined: a parameter type that matches no specialization below fails to
// compile.
template <class P>
struct SystemParam;

// ---- resources

template <class T>
class Res {
  public:
    Res(const T* value, const ResourceBase* box, Tick last_run)
        : value_(value), box_(box), last_run_(last_run) {}
    const T* operator->() const { return value_; }
    const T& operator*() const { return *value_; }
    const T& get() const { return *value_; }
    bool is_added() const { return box_->added > last_run_; }
    // Replacing a resource keeps its old added tick and renews only changed. Inserted at tick 3
    // and replaced at tick 8, with last_run 5, it is changed (8 > 5) but not added (3 > 5 is
    // false).
    bool is_changed() const { return box_->changed > last_run_; }

  protected:
    // Points inside the world's ResourceBox. Inserting the resource again swaps in a new box and
    // removing it destroys the box, so a handle fetched earlier must not be used after either.
    const T* value_;
    const ResourceBase* box_;
    Tick last_run_;
};

// A resource that may be written. `->`, `*` and get() read and never mark;
// write() and set_if_neq() mark the resource changed.
template <class T>
class ResMut {
  public:
    ResMut(T* value, ResourceBase* box, Tick last_run, Tick this_run)
        : value_(value), box_(box), last_run_(last_run), this_run_(this_run) {}
    const T* operator->() const { return value_; }
    const T& operator*() const { return *value_; }
    const T& get() const { return *value_; }
    // Mutable access; marks the resource changed.
    T& write() const {
        set_changed();
        return *value_;
    }
    // Edits made through this reference stay invisible to is_changed() unless set_changed() is
    // called as well.
    T& bypass_change_detection() const { return *value_; }
    // Stamps the tick of this run, so with last_run 5 and this_run 9 is_changed() is true on this
    // same handle straight after a write (9 > 5).
    void set_changed() const { box_->changed = this_run_; }
    template <class U>
    bool set_if_neq(U&& value) const {
        // Compared before anything is forwarded, so an equal value is neither moved from nor
        // stamped.
        if (*value_ == value) return false;
        *value_ = std::forward<U>(value);
        set_changed();
        return true;
    }
    bool is_added() const { return box_->added > last_run_; }
    bool is_changed() const { return box_->changed > last_run_; }

  protected:
    T* value_;
    ResourceBase* box_;
    Tick last_run_;
    Tick this_run_;
};

// A resource that may be absent.
template <class T>
class ResOpt : public Res<T> {
  public:
    using Res<T>::Res;
    explicit operator bool() const { return this->value_ != nullptr; }
    // Tests value_ first because box_ is null too when the resource is absent. This hides the base
    // method and does not override it: a call through a Res<T>& skips the test.
    bool is_added() const { return this->value_ && Res<T>::is_added(); }
    bool is_changed() const { return this->value_ && Res<T>::is_changed(); }
};

template <class T>
class ResMutOpt : public ResMut<T> {
  public:
    using ResMut<T>::ResMut;
    // Check this before `->`, `*`, get(), write() or set_changed(); those are inherited unchanged
    // and dereference the pointers directly.
    explicit operator bool() const { return this->value_ != nullptr; }
    bool is_added() const { return this->value_ && ResMut<T>::is_added(); }
    bool is_changed() const { return this->value_ && ResMut<T>::is_changed(); }
};

// Per-system state, default-constructed before the first run.
template <class T>
class Local {
  public:
    explicit Local(T* value) : value_(value) {}
    T* operator->() const { return value_; }
    T& operator*() const { return *value_; }
    T& get() const { return *value_; }

  private:
    T* value_;
};

template <class T>
class MessageReader {
  public:
    MessageReader(const Messages<T>* messages, std::uint64_t* cursor) : range_(messages, cursor) {}
    // Unread messages; each counts as read once handed out.
    const MessageCursorRange<T>& read() const { return range_; }
    const T* next() const { return range_.next(); }
    std::size_t len() const { return range_.len(); }
    bool is_empty() const { return range_.is_empty(); }
    void mark_all_read() const { range_.mark_all_read(); }
    void clear() const { range_.mark_all_read(); }

  private:
    MessageCursorRange<T> range_;
};

template <class T>
class MessageWriter {
  public:
    explicit MessageWriter(Messages<T>* messages) : messages_(messages) {}
    void write(T message) const { messages_->write(std::move(message)); }
    template <class R>
    void write_batch(R&& range) const {
        // The range is walked as an lvalue, so the elements of a temporary vector are still passed
        // on as lvalues. They arrive as rvalues only if the range's iterators yield them.
        for (auto&& m : range) messages_->write(std::forward<decltype(m)>(m));
    }

  private:
    Messages<T>* messages_;
};

// Entities whose T was removed (or that were despawned with it) since the
// system last looked, within the last two frames.
template <class T>
class RemovedComponents {
  public:
    RemovedComponents(const Messages<Entity>* removed, std::uint64_t* cursor) : range_(removed, cursor) {}
    const MessageCursorRange<Entity>& read() const { return range_; }
    std::size_t len() const { return range_.len(); }
    bool is_empty() const { return range_.is_empty(); }
    // Moves only this system's cursor; the list of removals is reached through a const pointer.
    void clear() const { range_.mark_all_read(); }

  private:
    MessageCursorRange<Entity> range_;
};

// ---- parameter traits

template <class T>
struct SystemParam<Res<T>> {
    struct State {};
    static State init(World&, SystemMeta&) { return {}; }
    static std::string_view missing(State&, World& w) {
        // The name is a view into a string literal with static storage, so it stays valid after
        // the call.
        return w.contains_resource<T>() ? "" : type_name<T>();
    }
    static Res<T> fetch(State&, World& w, SystemMeta& m) {
        auto* box = static_cast<ResourceBox<T>*>(w.resource_box(type_id<T>()));
        return Res<T>(&box->value, box, m.last_run);
    }
};

template <class T>
struct SystemParam<ResOpt<T>> {
    struct State {};
    static State init(World&, SystemMeta&) { return {}; }
    static std::string_view missing(State&, World&) { return ""; }
    static ResOpt<T> fetch(State&, World& w, SystemMeta& m) {
        auto* box = static_cast<ResourceBox<T>*>(w.resource_box(type_id<T>()));
        // An absent resource gives a null box, and the handle then carries two null pointers,
        // which its bool test reports as false.
        return ResOpt<T>(box ? &box->value : nullptr, box, m.last_run);
    }
};

template <class T>
struct SystemParam<ResMut<T>> {
    struct State {};
    static State init(World&, SystemMeta&) { return {}; }
    static std::string_view missing(State&, World& w) {
        return w.contains_resource<T>() ? "" : type_name<T>();
    }
    static ResMut<T> fetch(State&, World& w, SystemMeta& m) {
        auto* box = static_cast<ResourceBox<T>*>(w.resource_box(type_id<T>()));
        // Looks the box up directly, since get_resource_mut() would mark the resource changed on
        // every fetch, even in a system that only reads it.
        return ResMut<T>(&box->value, box, m.last_run, m.this_run);
    }
};

template <class T>
struct SystemParam<ResMutOpt<T>> {
    struct State {};
    static State init(World&, SystemMeta&) { return {}; }
    static std::string_view missing(State&, World&) { return ""; }
    static ResMutOpt<T> fetch(State&, World& w, SystemMeta& m) {
        auto* box = static_cast<ResourceBox<T>*>(w.resource_box(type_id<T>()));
        return ResMutOpt<T>(box ? &box->value : nullptr, box, m.last_run, m.this_run);
    }
};

template <class T>
struct SystemParam<Local<T>> {
    using State = std::unique_ptr<T>;
    // On the heap, so the value keeps its address when the state is moved into a bundle's tuple,
    // and T itself need not be movable. make_unique value-initialises, so a Local<int> starts at
    // 0.
    static State init(World&, SystemMeta&) { return std::make_unique<T>(); }
    static std::string_view missing(State&, World&) { return ""; }
    static Local<T> fetch(State& s, World&, SystemMeta&) { return Local<T>(s.get()); }
};

template <>
struct SystemParam<Commands> {
    struct State {};
    static State init(World&, SystemMeta&) { return {}; }
    static std::string_view missing(State&, World&) { return ""; }
    static Commands fetch(State&, World& w, SystemMeta& m) { return Commands(w, m.commands); }
};

// Exclusive access; the system still runs alone on the main thread like all.
template <>
struct SystemParam<World> {
    struct State {};
    static State init(World&, SystemMeta&) { return {}; }
    static std::string_view missing(State&, World&) { return ""; }
    // Hands out the world itself by reference; World cannot be copied.
    static World& fetch(State&, World& w, SystemMeta&) { return w; }
};

template <class... Items>
struct SystemParam<Query<Items...>> {
    using State = typename Query<Items...>::State;
    static State init(World& w, SystemMeta&) { return Query<Items...>::init_state(w); }
    static std::string_view missing(State&, World&) { return ""; }
    static Query<Items...> fetch(State& s, World&, SystemMeta& m) {
        // The query state is built once by init() and reused; only the ticks are new for each run.
        return Query<Items...>(s, QueryTicks{m.last_run, m.this_run});
    }
};

template <class T>
struct SystemParam<MessageReader<T>> {
    using State = std::uint64_t;
    static State init(World&, SystemMeta&) { return 0; }
    static std::string_view missing(State&, World& w) {
        return w.contains_resource<Messages<T>>() ? "" : type_name<Messages<T>>();
    }
    static MessageReader<T> fetch(State& s, World& w, SystemMeta&) {
        // The reader gets the address of the cursor kept in the state, so what it marks as read is
        // remembered in the next run.
        return MessageReader<T>(w.get_resource<Messages<T>>(), &s);
    }
};

template <class T>
struct SystemParam<MessageWriter<T>> {
    struct State {};
    static State init(World&, SystemMeta&) { return {}; }
    static std::string_view missing(State&, World& w) {
        return w.contains_resource<Messages<T>>() ? "" : type_name<Messages<T>>();
    }
    static MessageWriter<T> fetch(State&, World& w, SystemMeta&) {
        // get_resource_mut() stamps Messages<T> as changed on each fetch, whether or not a message
        // is then written.
        return MessageWriter<T>(w.get_resource_mut<Messages<T>>());
    }
};

template <class T>
struct SystemParam<RemovedComponents<T>> {
    using State = std::uint64_t;
    static State init(World& w, SystemMeta&) {
        w.storage<T>();
        return 0;
    }
    static std::string_view missing(State&, World&) { return ""; }
    static RemovedComponents<T> fetch(State& s, World& w, SystemMeta&) {
        return RemovedComponents<T>(&w.storage<T>().removed(), &s);
    }
};

namespace detail {
// Strips const and references, so a parameter written as World& or const Res<T>& finds the
// specialization for the plain type.
template <class P>
using param_value_t = std::remove_cvref_t<P>;

// Builds the tuple of field states. The specialization exists to deduce the indices I, which an
// alias inside the bundle trait could not introduce by itself.
template <class B, class Seq>
struct BundleState;
template <class B, std::size_t... I>
struct BundleState<B, std::index_sequence<I...>> {
    using type =
        std::tuple<typename SystemParam<std::remove_cvref_t<aggregate_field_t<I, B>>>::State...>;
};
}  // namespace detail

// A named bundle: any aggregate whose fields are parameters.
template <class B>
requires(std::is_class_v<B>&& std::is_aggregate_v<B>) struct SystemParam<B> {
    static constexpr std::size_t N = detail::aggregate_size_v<B>;
    using Seq = std::make_index_sequence<N>;
    // A field may itself be a bundle: its trait is then this same specialization, and its state a
    // nested tuple.
    template <std::size_t I>
    using Field = std::remove_cvref_t<detail::aggregate_field_t<I, B>>;
    using State = typename detail::BundleState<B, Seq>::type;

    static State init(World& w, SystemMeta& m) {
        return [&]<std::size_t... I>(std::index_sequence<I...>) {
            return State{SystemParam<Field<I>>::init(w, m)...};
        }
        (Seq{});
    }
    // Reports the first missing resource in field order and asks no later field once one is found.
    // With fields Res<A>, Res<B> and Res<C> where only A is present, the result is B's name.
    static std::string_view missing(State& s, World& w) {
        std::string_view out;
        [&]<std::size_t... I>(std::index_sequence<I...>) {
            ((out.empty() ? (void)(out = SystemParam<Field<I>>::missing(std::get<I>(s), w)) : (void)0), ...);
        }
        (Seq{});
        return out;
    }
    static B fetch(State& s, World& w, SystemMeta& m) {
        return [&]<std::size_t... I>(std::index_sequence<I...>) {
            // Fields are aggregate-initialised directly from what each fetch() returns, so a
            // World& field binds to the world itself.
            return B{SystemParam<Field<I>>::fetch(std::get<I>(s), w, m)...};
        }
        (Seq{});
    }
};

}  // namespace engine
