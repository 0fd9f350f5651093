// The rows of a dense pair pass, computed ahead on a second thread.
//
// A row pass visits rows i = 1..n-1 in order; what it stores must come in that order, but the
// vectorised row kernels (RowKernels.h) only read positions, which do not change during a pass.
// So a worker thread computes rows ahead into a ring of slots while the stepping thread takes
// them in order, stores what they say, and computes a row itself when the worker has not
// claimed it yet. Which thread computed a row changes nothing in it: results are the same to
// the bit.
#pragma once

#include "PairSearch.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <thread>

namespace md2d::detail {

class RowPipeline {
public:
    enum class Work { Forces, CoreHits };

    struct Row {
        // Forces: the terms of RowForces. CoreHits: hits of ListCoreHits (Fx is its scratch).
        alignas(64) std::array<double, PairSearchCapacity + 8> Fx, Fy, U;
        std::array<std::int16_t, PairSearchCapacity + 8> Hits;
        int HitCount = 0;
        bool Overflow = false;
        std::atomic<int> Ready{-1};  // the row number held, once complete
    };

    // The pipeline, started on first use; nullptr where there is only one hardware thread, and
    // for a while after the worker lagged (the processors are busy with something else).
    static RowPipeline* Instance();
    ~RowPipeline();

    // Begins a pass over rows 1..n-1 of the particles at (px, py) in a box of side L.
    void Start(Work work, const double* px, const double* py, int n, double L);
    // Row i, complete, or nullptr when the worker is lagging (then Finish, and go on alone).
    // Rows are taken in ascending order, each released with Done.
    const Row* Take(int i);
    void Done(int i);
    // Ends the pass: no further row is started; returns once the worker has let go of it.
    void Finish();

private:
    static constexpr int Slots = 32;

    RowPipeline();
    void WorkerLoop();
    void Compute(int row);

    std::unique_ptr<std::array<Row, Slots>> rows_;
    // The pass, written before generation_ is raised.
    Work work_ = Work::Forces;
    const double* px_ = nullptr;
    const double* py_ = nullptr;
    int n_ = 0;
    double L_ = 0.0;
    bool active_ = false;
    std::chrono::steady_clock::time_point restUntil_{};  // no passes before then

    // The pass's generation (upper bits) and phase (lowest two bits): Open (the worker may
    // join it), Joined (the worker is in it), Closed (closed before the worker joined) or Left.
    std::atomic<std::uint64_t> state_{0};
    std::uint64_t generation_ = 0;
    std::atomic<int> nextRow_{0};  // next row to claim
    std::atomic<int> taken_{0};    // rows 1..taken_ released by the stepping thread
    std::atomic<bool> cancel_{false};
    std::atomic<bool> stop_{false};
    std::atomic<bool> sleeping_{false};
    std::thread worker_;
};

// Finishes the pipeline's pass when it goes out of scope, a fault included.
class RowPass {
public:
    RowPass(RowPipeline& pipeline, RowPipeline::Work work, const double* px, const double* py,
            int n, double L)
        : pipeline_(pipeline) {
        pipeline_.Start(work, px, py, n, L);
    }
    ~RowPass() { pipeline_.Finish(); }
    RowPass(const RowPass&) = delete;
    RowPass& operator=(const RowPass&) = delete;
    RowPipeline& operator*() const { return pipeline_; }
    RowPipeline* operator->() const { return &pipeline_; }

private:
    RowPipeline& pipeline_;
};

}  // namespace md2d::detail
