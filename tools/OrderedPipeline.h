#pragma once
// Work on a stream of items spread over several threads, with the results
// taken in the order the items came: the calling thread reads a chunk of
// items, the workers (and the calling thread while it waits) work on it while
// the next chunk is read, then the calling thread writes the worked chunk in
// order. Reading and writing stay on the calling thread, so they may use
// objects that serve one thread only. Each worker runs with a GEOS interrupt
// scope on the cancel flag, so one long geometry operation gives up too.
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/geometry/GeosInterrupt.h"

namespace kv::tools {

// Cores this process may run on (at least 1).
int UsableCores();

template <class Item>
class OrderedPipeline {
public:
    // threads: how many threads work, the calling one included (< 1: every usable core).
    OrderedPipeline(int threads, size_t chunkSize, const std::atomic<bool>* cancel)
        : threads_(threads < 1 ? UsableCores() : threads), chunk_(std::max<size_t>(chunkSize, 1)), cancel_(cancel)
    {
    }

    // read(Item&) fills the next item, false at the end; work(Item&, slot) runs
    // on any thread, slot numbering the thread (0 the calling one, up to
    // threads() - 1) for what a thread keeps for itself; write(Item&) on the calling thread, in reading order. False when
    // the cancel flag stopped the run. An exception of any of them ends the run
    // and comes out here once the workers have stopped.
    bool run(const std::function<bool(Item&)>& read, const std::function<void(Item&, int)>& work,
             const std::function<void(Item&)>& write)
    {
        work_ = &work;
        // The items outlive the workers: a run that ends early (cancelled, or
        // a write that throws) may leave a posted chunk that the workers are
        // still working on until Stop has joined them.
        std::vector<Item> chunks[2];
        std::vector<std::thread> workers;
        struct Stop {
            OrderedPipeline* p;
            std::vector<std::thread>& w;
            ~Stop()
            {
                {
                    std::lock_guard lock(p->m_);
                    p->quit_ = true;
                }
                p->cv_.notify_all();
                for (std::thread& t : w) t.join();
            }
        } stop{this, workers};
        for (int i = 1; i < threads_; ++i) workers.emplace_back([this, i] { workerLoop(i); });

        size_t filled[2] = {0, 0};
        int c = 0;
        bool more = true;
        auto fill = [&](int k) {
            filled[k] = 0;
            while (more && filled[k] < chunk_ && !cancelled()) {
                if (chunks[k].size() <= filled[k]) chunks[k].emplace_back();
                if (!read(chunks[k][filled[k]])) more = false;
                else
                    ++filled[k];
            }
        };
        fill(c);
        if (filled[c] > 0) post(chunks[c].data(), filled[c]);
        while (filled[c] > 0) {
            fill(1 - c);
            finish();
            if (cancelled()) return false;
            if (filled[1 - c] > 0) post(chunks[1 - c].data(), filled[1 - c]);
            for (size_t i = 0; i < filled[c]; ++i) {
                if (cancelled()) return false;
                write(chunks[c][i]);
            }
            c = 1 - c;
        }
        return !cancelled();
    }

    int threads() const { return threads_; }

private:
    bool cancelled() const { return cancel_ && cancel_->load(std::memory_order_relaxed); }

    void post(Item* items, size_t count)
    {
        {
            std::lock_guard lock(m_);
            items_ = items;
            count_ = count;
            done_ = 0;
            next_.store(0, std::memory_order_relaxed);
            ++generation_;
        }
        cv_.notify_all();
    }

    // Items of the posted chunk taken one by one until none is left.
    size_t take(int slot)
    {
        size_t did = 0;
        for (size_t i; (i = next_.fetch_add(1, std::memory_order_relaxed)) < count_; ++did) {
            if (cancelled() || failed_.load(std::memory_order_relaxed)) continue;
            try {
                (*work_)(items_[i], slot);
            } catch (...) {
                std::lock_guard lock(m_);
                if (!error_) error_ = std::current_exception();
                failed_ = true;
            }
        }
        return did;
    }

    // The calling thread helps, then waits for the workers' last items.
    void finish()
    {
        const kv::engine::geos::InterruptScope scope(cancel_);
        const size_t did = take(0);
        std::unique_lock lock(m_);
        done_ += did;
        cv_.wait(lock, [this] { return done_ >= count_; });
        // A GEOS operation stopped by the cancel fails: that is no error.
        if (error_ && !cancelled()) std::rethrow_exception(error_);
    }

    void workerLoop(int slot)
    {
        const kv::engine::geos::InterruptScope scope(cancel_);
        uint64_t seen = 0;
        for (;;) {
            {
                std::unique_lock lock(m_);
                cv_.wait(lock, [&] { return quit_ || generation_ != seen; });
                if (quit_) return;
                seen = generation_;
            }
            const size_t did = take(slot);
            std::lock_guard lock(m_);
            done_ += did;
            if (done_ >= count_) cv_.notify_all();
        }
    }

    const int threads_;
    const size_t chunk_;
    const std::atomic<bool>* cancel_;
    const std::function<void(Item&, int)>* work_ = nullptr;
    std::mutex m_;
    std::condition_variable cv_;
    Item* items_ = nullptr;
    size_t count_ = 0;
    size_t done_ = 0;
    std::atomic<size_t> next_{0};
    uint64_t generation_ = 0;
    bool quit_ = false;
    std::atomic<bool> failed_{false};
    std::exception_ptr error_;
};

}  // namespace kv::tools
