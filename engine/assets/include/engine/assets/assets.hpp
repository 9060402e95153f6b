#pragma once
// The asset store. Assets<T> keeps values of one asset type under AssetIds.
// Added assets live in indexed slots held by counted strong Handles: when the
// last strong handle is dropped (on any thread), the asset is freed at the
// next update(). Fixed handles name assets by a 128-bit id that the program
// chooses (embedded shaders and images); they count nothing, and their
// assets stay until removed. Every change queues an AssetEvent that the app
// drains once per frame.

#include <compare>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace engine {

struct AssetIndex {
    std::uint32_t index = 0;
    std::uint32_t generation = 0;
    friend constexpr auto operator<=>(const AssetIndex&, const AssetIndex&) = default;
};

struct AssetUuid {
    std::uint64_t high = 0;
    std::uint64_t low = 0;
    static constexpr AssetUuid from_u64(std::uint64_t value) { return {0, value}; }
    // Lower-case hyphenated text (8-4-4-4-12 hex digits).
    std::string to_string() const;
    friend constexpr auto operator<=>(const AssetUuid&, const AssetUuid&) = default;
};

// A weak id: names an asset without keeping it alive. Hashable and ordered,
// so it serves as a map key. The default id is the all-zero uuid.
template <class T>
class AssetId {
public:
    constexpr AssetId() : value_(AssetUuid{}) {}
    constexpr explicit AssetId(AssetIndex index) : value_(index) {}
    constexpr explicit AssetId(AssetUuid uuid) : value_(uuid) {}

    constexpr bool is_index() const { return std::holds_alternative<AssetIndex>(value_); }
    constexpr bool is_uuid() const { return std::holds_alternative<AssetUuid>(value_); }
    constexpr std::optional<AssetIndex> index() const {
        if (const auto* i = std::get_if<AssetIndex>(&value_)) return *i;
        return std::nullopt;
    }
    constexpr std::optional<AssetUuid> uuid() const {
        if (const auto* u = std::get_if<AssetUuid>(&value_)) return *u;
        return std::nullopt;
    }

    // For log lines: "AssetId(index 3, generation 1)" or "AssetId(uuid …)".
    std::string to_string() const {
        if (const auto* i = std::get_if<AssetIndex>(&value_)) {
            return "AssetId(index " + std::to_string(i->index) + ", generation " + std::to_string(i->generation) + ")";
        }
        return "AssetId(uuid " + std::get<AssetUuid>(value_).to_string() + ")";
    }

    friend constexpr bool operator==(const AssetId&, const AssetId&) = default;
    friend constexpr auto operator<=>(const AssetId& a, const AssetId& b) {
        // Index ids sort before uuid ids.
        if (a.value_.index() != b.value_.index()) return a.value_.index() <=> b.value_.index();
        if (a.is_index()) return *a.index() <=> *b.index();
        return *a.uuid() <=> *b.uuid();
    }

private:
    std::variant<AssetIndex, AssetUuid> value_;
};

enum class AssetErrorKind { InvalidIndex, StaleGeneration };

class AssetError {
public:
    AssetError(AssetErrorKind kind, std::string message) : kind_(kind), message_(std::move(message)) {}
    AssetErrorKind kind() const { return kind_; }
    const std::string& message() const { return message_; }

private:
    AssetErrorKind kind_;
    std::string message_;
};

// What happened to an asset since the last drain, in order. Unused comes when
// the last strong handle of an indexed asset is gone; Removed when its value
// leaves the store (by remove() or after Unused).
enum class AssetEventKind { Added, Modified, Removed, Unused };

template <class T>
struct AssetEvent {
    AssetEventKind kind;
    AssetId<T> id;
    friend bool operator==(const AssetEvent&, const AssetEvent&) = default;
};

namespace detail {

// Ids whose last strong handle has gone; filled from any thread.
struct AssetDropQueue {
    std::mutex mutex;
    std::vector<AssetIndex> dropped;

    void push(AssetIndex index) {
        std::lock_guard lock(mutex);
        dropped.push_back(index);
    }
    std::vector<AssetIndex> take() {
        std::lock_guard lock(mutex);
        return std::exchange(dropped, {});
    }
};

// Shared by every copy of one strong handle; its end is the asset's drop.
class StrongAssetHandle {
public:
    StrongAssetHandle(AssetIndex index, std::shared_ptr<AssetDropQueue> queue)
        : index_(index), queue_(std::move(queue)) {}
    StrongAssetHandle(const StrongAssetHandle&) = delete;
    StrongAssetHandle& operator=(const StrongAssetHandle&) = delete;
    ~StrongAssetHandle() {
        if (queue_) queue_->push(index_);
    }
    AssetIndex index() const { return index_; }

private:
    AssetIndex index_;
    std::shared_ptr<AssetDropQueue> queue_;
};

}  // namespace detail

template <class T>
class Assets;

// A strong handle (copies share one count) or a fixed one (counts nothing).
// The default handle is fixed on the default id.
template <class T>
class Handle {
public:
    Handle() = default;

    static Handle fixed(AssetUuid uuid) { return Handle(AssetId<T>(uuid)); }
    static Handle fixed(std::uint64_t value) { return fixed(AssetUuid::from_u64(value)); }
    // A handle that names an id without keeping its asset alive.
    static Handle weak(AssetId<T> id) { return Handle(id); }

    AssetId<T> id() const {
        if (strong_) return AssetId<T>(strong_->index());
        return weak_id_;
    }
    operator AssetId<T>() const { return id(); }  // so store calls take a handle or an id

    bool is_strong() const { return strong_ != nullptr; }
    // A copy that does not keep the asset alive.
    Handle as_weak() const { return Handle(id()); }

    friend bool operator==(const Handle& a, const Handle& b) { return a.id() == b.id(); }

private:
    friend class Assets<T>;
    explicit Handle(AssetId<T> id) : weak_id_(id) {}
    explicit Handle(std::shared_ptr<const detail::StrongAssetHandle> strong) : strong_(std::move(strong)) {}

    std::shared_ptr<const detail::StrongAssetHandle> strong_;
    AssetId<T> weak_id_;
};

template <class T>
class Assets {
public:
    Assets() : drops_(std::make_shared<detail::AssetDropQueue>()) {}
    // A copy would share the drop queue of the original's handles.
    Assets(const Assets&) = delete;
    Assets& operator=(const Assets&) = delete;
    Assets(Assets&&) noexcept = default;
    Assets& operator=(Assets&&) noexcept = default;

    // Stores a value in a new slot and returns its first strong handle.
    Handle<T> add(T asset) {
        Handle<T> handle = reserve_handle();
        const AssetIndex index = *handle.id().index();
        slots_[index.index].value.emplace(std::move(asset));
        ++len_;
        push_event(AssetEventKind::Added, AssetId<T>(index));
        return handle;
    }

    // A new empty slot held by the returned strong handle; insert() fills it.
    Handle<T> reserve_handle() {
        if (!drops_) drops_ = std::make_shared<detail::AssetDropQueue>();  // moved-from store
        const AssetIndex index = allocate_slot();
        auto strong = std::make_shared<const detail::StrongAssetHandle>(index, drops_);
        slots_[index.index].strong = strong;
        return Handle<T>(std::move(strong));
    }

    // Another strong handle for an indexed slot whose strong handles still
    // exist; nothing for fixed ids and for slots already let go.
    std::optional<Handle<T>> get_strong_handle(AssetId<T> id) const {
        const auto index = id.index();
        if (!index) return std::nullopt;
        const Slot* s = find_slot(*index);
        if (!s) return std::nullopt;
        auto strong = s->strong.lock();
        if (!strong) return std::nullopt;
        return Handle<T>(std::move(strong));
    }

    // Stores a value under an id: a fixed uuid, or the index of a slot still
    // held by a handle. Replacing a value is a modification.
    std::expected<void, AssetError> insert(AssetId<T> id, T asset) {
        if (const auto uuid = id.uuid()) {
            auto [it, added] = by_uuid_.try_emplace(*uuid);
            it->second.value = std::move(asset);
            if (added) ++len_;
            if (added) {
                push_event(AssetEventKind::Added, id);
            } else {
                mark_modified(id, it->second.modified_queued);
            }
            return {};
        }
        auto slot = live_slot(*id.index());
        if (!slot) return std::unexpected(slot.error());
        Slot& s = **slot;
        const bool added = !s.value.has_value();
        s.value = std::move(asset);
        if (added) {
            ++len_;
            push_event(AssetEventKind::Added, id);
        } else {
            mark_modified(id, s.modified_queued);
        }
        return {};
    }

    bool contains(AssetId<T> id) const { return get(id) != nullptr; }

    // Reading never counts as a change.
    const T* get(AssetId<T> id) const {
        if (const auto uuid = id.uuid()) {
            const auto it = by_uuid_.find(*uuid);
            return it == by_uuid_.end() ? nullptr : &*it->second.value;
        }
        const Slot* s = find_slot(*id.index());
        return s && s->value ? &*s->value : nullptr;
    }

    // Access for writing: the asset counts as modified (one Modified event per
    // drain however often this is called).
    T* get_mut(AssetId<T> id) {
        if (const auto uuid = id.uuid()) {
            const auto it = by_uuid_.find(*uuid);
            if (it == by_uuid_.end()) return nullptr;
            mark_modified(id, it->second.modified_queued);
            return &*it->second.value;
        }
        Slot* s = find_slot(*id.index());
        if (!s || !s->value) return nullptr;
        mark_modified(id, s->modified_queued);
        return &*s->value;
    }

    // Takes the value out. An indexed slot stays reserved while strong
    // handles remain, so the id can be filled again with insert().
    std::optional<T> remove(AssetId<T> id) {
        std::optional<T> out;
        if (const auto uuid = id.uuid()) {
            const auto it = by_uuid_.find(*uuid);
            if (it == by_uuid_.end()) return std::nullopt;
            out = std::move(it->second.value);
            by_uuid_.erase(it);
        } else {
            Slot* s = find_slot(*id.index());
            if (!s || !s->value) return std::nullopt;
            out = std::exchange(s->value, std::nullopt);
            s->modified_queued = false;
        }
        --len_;
        push_event(AssetEventKind::Removed, id);
        return out;
    }

    // Frees the assets whose last strong handle has gone since the last call.
    void update() {
        if (!drops_) return;
        for (const AssetIndex index : drops_->take()) {
            Slot* s = find_slot(index);
            if (!s) continue;
            const AssetId<T> id(index);
            push_event(AssetEventKind::Unused, id);
            if (s->value) {
                s->value.reset();
                --len_;
                push_event(AssetEventKind::Removed, id);
            }
            release_slot(index);
        }
    }

    // The events since the last drain, oldest first.
    std::vector<AssetEvent<T>> drain_events() {
        auto events = std::exchange(events_, {});
        for (const auto& e : events) {
            if (e.kind != AssetEventKind::Modified) continue;
            if (const auto uuid = e.id.uuid()) {
                if (const auto it = by_uuid_.find(*uuid); it != by_uuid_.end()) it->second.modified_queued = false;
            } else if (Slot* s = find_slot(*e.id.index())) {
                s->modified_queued = false;
            }
        }
        return events;
    }

    std::size_t len() const { return len_; }
    bool is_empty() const { return len_ == 0; }

    // Ids of the stored assets: indexed ones in slot order, then fixed ones by uuid.
    std::vector<AssetId<T>> ids() const {
        std::vector<AssetId<T>> out;
        out.reserve(len_);
        for (std::size_t i = 0; i < slots_.size(); ++i) {
            if (slots_[i].value) out.emplace_back(AssetIndex{static_cast<std::uint32_t>(i), slots_[i].generation});
        }
        for (const auto& [uuid, entry] : by_uuid_) out.emplace_back(uuid);
        return out;
    }

    // Events queued for the next drain (the app's upkeep drains every frame).
    std::size_t pending_events() const { return events_.size(); }

private:
    struct Slot {
        std::uint32_t generation = 0;
        bool in_use = false;  // held by strong handles
        bool modified_queued = false;
        std::optional<T> value;
        std::weak_ptr<const detail::StrongAssetHandle> strong;
    };
    struct Fixed {
        std::optional<T> value;
        bool modified_queued = false;
    };

public:
    // Every stored asset with its id, in the order of ids(); reading counts as
    // no change. The store must not gain or lose assets while it is walked.
    struct Entry {
        AssetId<T> id;
        const T& asset;
    };
    class iterator {
    public:
        using value_type = Entry;
        using difference_type = std::ptrdiff_t;
        iterator() = default;
        Entry operator*() const {
            if (slot_ < store_->slots_.size())
                return Entry{AssetId<T>(AssetIndex{static_cast<std::uint32_t>(slot_), store_->slots_[slot_].generation}),
                             *store_->slots_[slot_].value};
            return Entry{AssetId<T>(fixed_->first), *fixed_->second.value};
        }
        iterator& operator++() {
            if (slot_ < store_->slots_.size()) {
                ++slot_;
                settle();
            } else {
                ++fixed_;
            }
            return *this;
        }
        void operator++(int) { ++*this; }
        friend bool operator==(const iterator& a, const iterator& b) {
            return a.slot_ == b.slot_ && a.fixed_ == b.fixed_;
        }

    private:
        friend class Assets;
        iterator(const Assets* store, std::size_t slot, typename std::map<AssetUuid, Fixed>::const_iterator fixed)
            : store_(store), slot_(slot), fixed_(fixed) {
            settle();
        }
        void settle() {
            while (slot_ < store_->slots_.size() && !store_->slots_[slot_].value) ++slot_;
        }
        const Assets* store_ = nullptr;
        std::size_t slot_ = 0;
        typename std::map<AssetUuid, Fixed>::const_iterator fixed_;
    };
    iterator begin() const { return iterator(this, 0, by_uuid_.begin()); }
    iterator end() const { return iterator(this, slots_.size(), by_uuid_.end()); }

private:

    AssetIndex allocate_slot() {
        if (!free_.empty()) {
            const std::uint32_t i = free_.back();
            free_.pop_back();
            slots_[i].in_use = true;
            return {i, slots_[i].generation};
        }
        if (slots_.size() >= UINT32_MAX) throw std::length_error("asset store is full");
        slots_.push_back(Slot{});
        slots_.back().in_use = true;
        return {static_cast<std::uint32_t>(slots_.size() - 1), 0};
    }

    void release_slot(AssetIndex index) {
        Slot& s = slots_[index.index];
        s.in_use = false;
        s.modified_queued = false;
        s.strong.reset();
        // A slot whose generation would wrap is retired, so an old id can never
        // name a newer asset.
        if (s.generation == UINT32_MAX) return;
        ++s.generation;
        free_.push_back(index.index);
    }

    Slot* find_slot(AssetIndex index) {
        if (index.index >= slots_.size()) return nullptr;
        Slot& s = slots_[index.index];
        return s.in_use && s.generation == index.generation ? &s : nullptr;
    }
    const Slot* find_slot(AssetIndex index) const {
        if (index.index >= slots_.size()) return nullptr;
        const Slot& s = slots_[index.index];
        return s.in_use && s.generation == index.generation ? &s : nullptr;
    }

    std::expected<Slot*, AssetError> live_slot(AssetIndex index) {
        if (index.index >= slots_.size()) {
            return std::unexpected(AssetError(AssetErrorKind::InvalidIndex,
                                              "asset index " + std::to_string(index.index) + " was never handed out"));
        }
        Slot* s = find_slot(index);
        if (!s) {
            return std::unexpected(AssetError(AssetErrorKind::StaleGeneration,
                                              "asset index " + std::to_string(index.index) + " generation " +
                                                  std::to_string(index.generation) + " is no longer held"));
        }
        return s;
    }

    void mark_modified(AssetId<T> id, bool& queued) {
        if (queued) return;
        queued = true;
        push_event(AssetEventKind::Modified, id);
    }

    void push_event(AssetEventKind kind, AssetId<T> id) { events_.push_back(AssetEvent<T>{kind, id}); }

    std::vector<Slot> slots_;
    std::vector<std::uint32_t> free_;
    std::map<AssetUuid, Fixed> by_uuid_;
    std::size_t len_ = 0;
    std::vector<AssetEvent<T>> events_;
    std::shared_ptr<detail::AssetDropQueue> drops_;
};

}  // namespace engine

template <>
struct std::hash<engine::AssetUuid> {
    std::size_t operator()(const engine::AssetUuid& u) const noexcept {
        return std::hash<std::uint64_t>{}(u.high ^ (u.low + 0x9e3779b97f4a7c15ULL + (u.high << 6) + (u.high >> 2)));
    }
};

template <class T>
struct std::hash<engine::AssetId<T>> {
    std::size_t operator()(const engine::AssetId<T>& id) const noexcept {
        if (const auto i = id.index()) {
            return std::hash<std::uint64_t>{}((static_cast<std::uint64_t>(i->generation) << 32) | i->index);
        }
        return std::hash<engine::AssetUuid>{}(*id.uuid()) ^ 0x5bd1e995u;
    }
};
