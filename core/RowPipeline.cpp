#include "RowPipeline.h"

#include "RowKernels.h"

#include <chrono>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace md2d::detail {

namespace {

constexpr int Claimed = 1 << 30;  // nextRow_ once a pass is finished: beyond any row

enum Phase : std::uint64_t { Open = 0, Joined = 1, Closed = 2, Left = 3 };
constexpr std::uint64_t State(std::uint64_t generation, Phase phase) {
    return generation << 2 | phase;
}

void Pause() {
#if defined(__x86_64__)
    _mm_pause();
#else
    std::this_thread::yield();
#endif
}

}  // namespace

RowPipeline* RowPipeline::Instance() {
    static const std::unique_ptr<RowPipeline> pipeline(
        std::thread::hardware_concurrency() >= 2 ? new RowPipeline() : nullptr);
    if (pipeline && std::chrono::steady_clock::now() < pipeline->restUntil_)
        return nullptr;
    return pipeline.get();
}

RowPipeline::RowPipeline()
    : rows_(std::make_unique<std::array<Row, Slots>>()), worker_([this] { WorkerLoop(); }) {}

RowPipeline::~RowPipeline() {
    stop_.store(true);
    state_.store(State(++generation_, Closed));
    state_.notify_one();
    worker_.join();
}

void RowPipeline::Start(Work work, const double* px, const double* py, int n, double L) {
    work_ = work;
    px_ = px;
    py_ = py;
    n_ = n;
    L_ = L;
    for (Row& row : *rows_)
        row.Ready.store(-1, std::memory_order_relaxed);
    taken_.store(0, std::memory_order_relaxed);
    cancel_.store(false, std::memory_order_relaxed);
    nextRow_.store(1, std::memory_order_relaxed);
    active_ = true;
    state_.store(State(++generation_, Open));  // publishes the pass to the worker
    if (sleeping_.load())
        state_.notify_one();
}

const RowPipeline::Row* RowPipeline::Take(int i) {
    Row& row = (*rows_)[i % Slots];
    // A row takes about a microsecond; a worker that has not delivered after a few has most
    // likely lost its processor, and the stepping thread goes on alone.
    constexpr int patience = 256;
    for (int spins = 0;; ++spins) {
        if (row.Ready.load(std::memory_order_acquire) == i)
            return &row;
        int next = nextRow_.load(std::memory_order_relaxed);
        if (next <= i) {
            // Not claimed yet: compute it here (rows up to i - 1 are released, so is its slot).
            if (nextRow_.compare_exchange_weak(next, i + 1, std::memory_order_relaxed)) {
                Compute(i);
                return &row;
            }
            continue;
        }
        if (spins > patience) {
            // Waiting on a worker without a processor costs a scheduler time slice a pass.
            restUntil_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
            return nullptr;
        }
        Pause();
    }
}

void RowPipeline::Done(int i) { taken_.store(i, std::memory_order_release); }

void RowPipeline::Finish() {
    if (!active_)
        return;
    active_ = false;
    cancel_.store(true);
    nextRow_.store(Claimed);
    // A worker that has not joined the pass never will; one that has is let finish its row.
    std::uint64_t open = State(generation_, Open);
    if (state_.compare_exchange_strong(open, State(generation_, Closed)))
        return;
    while (state_.load(std::memory_order_acquire) != State(generation_, Left))
        Pause();
}

void RowPipeline::Compute(int row) {
    Row& slot = (*rows_)[row % Slots];
    if (work_ == Work::Forces)
        RowForces(px_, py_, row, n_, L_, slot.Fx.data(), slot.Fy.data(), slot.U.data());
    else
        slot.HitCount =
            ListCoreHits(px_, py_, row, n_, L_, slot.Hits.data(), slot.Fx.data(), slot.Overflow);
    slot.Ready.store(row, std::memory_order_release);
}

void RowPipeline::WorkerLoop() {
    using Clock = std::chrono::steady_clock;
    std::uint64_t seen = 0;  // the last generation looked at
    for (;;) {
        // Wait for a new pass: spin a little (passes come in quick succession while
        // stepping), then sleep.
        std::uint64_t state = state_.load(std::memory_order_acquire);
        const Clock::time_point spinUntil = Clock::now() + std::chrono::microseconds(300);
        for (int spins = 0; state >> 2 == seen; ++spins) {
            if (spins % 64 == 0 && Clock::now() > spinUntil) {
                sleeping_.store(true);
                state = state_.load();
                if (state >> 2 == seen)
                    state_.wait(state);
                sleeping_.store(false);
            } else {
                Pause();
            }
            state = state_.load(std::memory_order_acquire);
        }
        if (stop_.load())
            return;
        seen = state >> 2;
        // Join the pass unless the stepping thread has closed it already.
        if ((state & 3) != Open ||
            !state_.compare_exchange_strong(state, State(seen, Joined), std::memory_order_acquire))
            continue;
        while (!cancel_.load(std::memory_order_relaxed)) {
            const int row = nextRow_.fetch_add(1, std::memory_order_relaxed);
            if (row >= n_)
                break;
            // The slot is free once the stepping thread has released the row Slots before.
            bool cancelled = false;
            while (taken_.load(std::memory_order_acquire) < row - Slots) {
                if (cancel_.load(std::memory_order_relaxed)) {
                    cancelled = true;
                    break;
                }
                Pause();
            }
            if (cancelled)
                break;
            Compute(row);
        }
        state_.store(State(seen, Left), std::memory_order_release);
    }
}

}  // namespace md2d::detail
