#pragma once
// Double-buffered messages: a message is readable in the frame it is written
// and the next one, then dropped. Readers keep their own cursor (a message id),
// so any number of readers see every message once.

#include <cstdint>
#include <utility>
#include <vector>

namespace engine {

template <class T>
class Messages {
  public:
    void write(T message) {
        newer_.push_back(std::move(message));
        ++next_id_;
    }

    // Called once a frame: drops what is two frames old.
    void update() {
        std::swap(older_, newer_);
        newer_.clear();
        older_start_ = newer_start_;
        newer_start_ = next_id_;
    }

    // Drops everything now; readers simply find nothing.
    void clear() {
        older_.clear();
        newer_.clear();
        older_start_ = newer_start_ = next_id_;
    }

    // Ids run from oldest_id() (inclusive) to next_id() (exclusive).
    std::uint64_t oldest_id() const { return older_start_; }
    std::uint64_t next_id() const { return next_id_; }
    std::size_t len() const { return older_.size() + newer_.size(); }
    bool is_empty() const { return len() == 0; }

    // The message with `id`, or nullptr when it is gone or not yet written.
    const T* at(std::uint64_t id) const {
        if (id < older_start_ || id >= next_id_) return nullptr;
        if (id < newer_start_) return &older_[static_cast<std::size_t>(id - older_start_)];
        return &newer_[static_cast<std::size_t>(id - newer_start_)];
    }

  private:
    std::vector<T> older_;
    std::vector<T> newer_;
    std::uint64_t older_start_ = 0;
    std::uint64_t newer_start_ = 0;
    std::uint64_t next_id_ = 0;
};

// A cursor over one Messages<T>. A message counts as read once the range has
// handed it out, so a reader that stops partway gets the rest next time.
template <class T>
class MessageCursorRange {
  public:
    MessageCursorRange(const Messages<T>* messages, std::uint64_t* cursor)
        : messages_(messages), cursor_(cursor) {
        if (!messages_) return;
        // Messages that expired unread are skipped; a cursor past the end (the
        // buffer was replaced) starts over at the end.
        if (*cursor_ < messages_->oldest_id()) *cursor_ = messages_->oldest_id();
        if (*cursor_ > messages_->next_id()) *cursor_ = messages_->next_id();
    }

    class iterator {
      public:
        using value_type = T;
        using difference_type = std::ptrdiff_t;
        iterator() = default;
        iterator(const Messages<T>* m, std::uint64_t* cursor, std::uint64_t pos)
            : m_(m), cursor_(cursor), pos_(pos) {}
        const T& operator*() const {
            if (*cursor_ < pos_ + 1) *cursor_ = pos_ + 1;
            return *m_->at(pos_);
        }
        const T* operator->() const { return &**this; }
        iterator& operator++() {
            ++pos_;
            return *this;
        }
        void operator++(int) { ++pos_; }
        bool operator==(const iterator& o) const { return pos_ == o.pos_; }

      private:
        const Messages<T>* m_ = nullptr;
        std::uint64_t* cursor_ = nullptr;
        std::uint64_t pos_ = 0;
    };

    iterator begin() const { return messages_ ? iterator(messages_, cursor_, *cursor_) : iterator(); }
    iterator end() const {
        return messages_ ? iterator(messages_, cursor_, messages_->next_id()) : iterator();
    }

    // Hands out the next unread message, or nullptr.
    const T* next() const {
        if (!messages_ || *cursor_ >= messages_->next_id()) return nullptr;
        return messages_->at((*cursor_)++);
    }
    std::size_t len() const {
        return messages_ ? static_cast<std::size_t>(messages_->next_id() - *cursor_) : 0;
    }
    bool is_empty() const { return len() == 0; }
    void mark_all_read() const {
        if (messages_) *cursor_ = messages_->next_id();
    }

  private:
    const Messages<T>* messages_;
    std::uint64_t* cursor_;
};

}  // namespace engine
