// A greedy pass over the new table: at each position the longest run found in the old table
// (through the window hash, or at the shifts of the last copies), extended backwards over
// literal bytes; a copy goes on over small differences, which literals mend afterwards.
#include "patch/compact/block_planner.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

#include "patch/compact/window_index.h"

namespace refontis::compact {
namespace {

constexpr int64_t kNoShift = std::numeric_limits<int64_t>::min();
constexpr int64_t kLiteralHeader = 8;
constexpr int64_t kTickBytes = int64_t{1} << 20;

// Equal leading bytes of a and b, at most `limit`.
int64_t Forward(const uint8_t* a, const uint8_t* b, int64_t limit) {
  int64_t k = 0;
  if constexpr (std::endian::native == std::endian::little) {
    while (k + 8 <= limit) {
      uint64_t x = 0, y = 0;
      std::memcpy(&x, a + k, 8);
      std::memcpy(&y, b + k, 8);
      if (x != y) return k + std::countr_zero(x ^ y) / 8;
      k += 8;
    }
  }
  while (k < limit && a[k] == b[k]) ++k;
  return k;
}

// Equal bytes of a and b counted backwards from just before them, at most `limit`.
int64_t Backward(const uint8_t* a, const uint8_t* b, int64_t limit) {
  int64_t k = 0;
  while (k < limit && a[-1 - k] == b[-1 - k]) ++k;
  return k;
}

// A run of the new table at [start, start + length) equal to the old at start + shift.
struct Match {
  int64_t shift = 0;
  int64_t start = 0;
  int64_t length = 0;
};

class Planner {
 public:
  Planner(std::span<const uint8_t> old, std::span<const uint8_t> now, const PlannerSettings& s)
      : old_(old.data()),
        new_(now.data()),
        oldLength_(static_cast<int64_t>(old.size())),
        newLength_(static_cast<int64_t>(now.size())),
        s_(s),
        index_(old, std::max<int64_t>(1, s.indexStride)) {}

  BlockPlan Run(PlannerTick tick, void* context) {
    int64_t j = 0, literalStart = 0, firstData = -1, nextTick = kTickBytes;
    while (j < newLength_) {
      if (tick != nullptr && j >= nextTick) {
        tick(context, j, newLength_);
        nextTick = j + kTickBytes;
      }
      if (s_.skipZeroRuns && new_[j] == 0) {
        const int64_t zeros = ZeroRun(j, newLength_);
        if (zeros >= kWindowBytes) {
          j += zeros;
          continue;
        }
      }
      Match m = BestAt(j, literalStart, kNoShift);
      const bool afterData = firstData >= 0 && firstData < m.start;
      const int64_t shortest = afterData ? s_.shortestCopyInLiteral : s_.shortestCopyAfterCopy;
      if (ValueOf(m, shortest) < shortest || !Lookahead(j, literalStart, &m)) {
        if (firstData < 0 && new_[j] != 0) firstData = j;
        ++j;
        continue;
      }
      const int64_t start = s_.overlay ? ExtendBack(m, literalStart) : m.start;
      LiteralRange(literalStart, start);
      for (auto it = mended_.rbegin(); it != mended_.rend(); ++it)
        AddLiteral(it->first, it->second);
      mended_.clear();
      int64_t end = m.start + m.length;
      while (s_.overlay && end < newLength_) {
        int64_t gap = 0, run = 0;
        if (!FindResume(end, m.shift, &gap, &run)) break;
        if (BestAt(end, end, m.shift).length >= gap + run) break;  // another shift serves better
        AddLiteral(end, end + gap);
        end += gap + run;
      }
      plan_.copies.push_back({start + m.shift, end - start, start});
      if (recent_[0] != m.shift) {
        recent_[1] = recent_[0];
        recent_[0] = m.shift;
      }
      j = literalStart = end;
      firstData = -1;
    }
    LiteralRange(literalStart, newLength_);
    // The greedy choices can lose a few bytes on hostile tables: never more than literals alone.
    BlockPlan chosen = std::move(plan_);
    plan_ = {};
    LiteralRange(0, newLength_);
    return AreaSize(plan_) < AreaSize(chosen) ? std::move(plan_) : std::move(chosen);
  }

 private:
  int64_t ZeroRun(int64_t from, int64_t to) const {
    int64_t k = from;
    while (k < to && new_[k] == 0) ++k;
    return k - from;
  }

  // Equal bytes of the new table at j and the old at j + shift, at most `limit`.
  int64_t ForwardAt(int64_t j, int64_t shift, int64_t limit) const {
    const int64_t o = j + shift;
    if (o < 0 || o >= oldLength_ || j >= newLength_) return 0;
    return Forward(old_ + o, new_ + j, std::min({limit, oldLength_ - o, newLength_ - j}));
  }

  // The longest run through new position j, reaching back no further than backLimit; runs at
  // the recent copies' shifts win ties.
  Match BestAt(int64_t j, int64_t backLimit, int64_t excludedShift) const {
    Match best;
    auto consider = [&](int64_t shift) {
      if (shift == excludedShift) return;
      const int64_t forward = ForwardAt(j, shift, newLength_);
      if (forward == 0) return;
      const int64_t o = j + shift;
      const int64_t back = Backward(old_ + o, new_ + j, std::min(j - backLimit, o));
      if (back + forward > best.length) best = {shift, j - back, back + forward};
    };
    for (const int64_t shift : recent_) {
      if (s_.recentShifts && shift != kNoShift) consider(shift);
    }
    if (j + kWindowBytes <= newLength_) {
      index_.ForEach(new_ + j, s_.candidateLimit, [&](int64_t o) { consider(o - j); });
    }
    return best;
  }

  // The literal bytes a copy of `m` saves, less the headers of the literals laid over it when
  // it goes on past differing bytes: a short run is worth a copy when its shift goes on.
  int64_t ValueOf(const Match& m, int64_t wanted) const {
    int64_t value = m.length, end = m.start + m.length;
    if (value >= wanted || value < s_.resumeRun || !s_.overlay) return value;
    for (int k = 0; k < 4 && end < newLength_ && value < wanted; ++k) {
      int64_t gap = 0, run = 0;
      if (!FindResume(end, m.shift, &gap, &run)) break;
      value += run - kLiteralHeader;
      end += gap + run;
    }
    return value;
  }

  // False when a position a little further starts a clearly longer run that `m` would cut
  // into; the scan then moves on and takes that run there.
  bool Lookahead(int64_t j, int64_t literalStart, const Match* m) const {
    for (int64_t k = 1; k <= s_.lookahead && j + k < newLength_; ++k) {
      const Match later = BestAt(j + k, literalStart, m->shift);
      if (later.start + later.length > m->start + m->length + k + 12 &&
          later.start < m->start + m->length) {
        return false;
      }
    }
    return true;
  }

  // The first place within the gap limit after the mismatch at `at` where the shift matches
  // again for resumeRun bytes; gap is its distance, run the length of the renewed match.
  bool FindResume(int64_t at, int64_t shift, int64_t* gap, int64_t* run) const {
    for (int64_t g = 1; g <= s_.resumeGap && at + g < newLength_; ++g) {
      if (ForwardAt(at + g, shift, s_.resumeRun) == s_.resumeRun) {
        *gap = g;
        *run = ForwardAt(at + g, shift, newLength_);
        return true;
      }
    }
    return false;
  }

  // Where the copy of `m` can start when it also covers differing bytes before it (mended by
  // literals, kept in mended_ from the last backwards): runs of its shift again within the gap
  // limit, down to `limit`.
  int64_t ExtendBack(const Match& m, int64_t limit) {
    int64_t p = m.start;
    while (p > limit) {
      int64_t found = 0, run = 0;
      for (int64_t g = 1; g <= s_.resumeGap && p - g > limit; ++g) {
        const int64_t at = p - g, o = at + m.shift;
        if (o <= 0) break;
        run = Backward(old_ + o, new_ + at, std::min(at - limit, o));
        if (run >= s_.resumeRun || (run > 0 && at - run == limit)) {
          found = g;
          break;
        }
      }
      // Zeros need no literal where no copy covers them.
      if (found == 0 || ZeroRun(p - found, p) == found) break;
      mended_.emplace_back(p - found, p);
      p -= found + run;
    }
    return p;
  }

  // New bytes [from, to) that no copy covers: literals, leaving out zero runs that cost more
  // inside a literal than a literal's header.
  void LiteralRange(int64_t from, int64_t to) {
    if (!s_.skipZeroRuns) {
      AddLiteral(from, to);
      return;
    }
    int64_t p = from;
    while (p < to) {
      p += ZeroRun(p, to);
      int64_t q = p;
      while (q < to) {
        if (new_[q] != 0) {
          ++q;
          continue;
        }
        const int64_t zeros = ZeroRun(q, to);
        if (q + zeros >= to || zeros > kLiteralHeader) break;
        q += zeros;
      }
      AddLiteral(p, q);
      p = q;
    }
  }

  // Joins a literal to the previous one when the bytes between cost less than a new header.
  void AddLiteral(int64_t from, int64_t to) {
    if (to <= from) return;
    auto& literals = plan_.literals;
    if (!literals.empty() &&
        from - (literals.back().newOffset + literals.back().length) <= kLiteralHeader) {
      literals.back().length = to - literals.back().newOffset;
      return;
    }
    literals.push_back({from, to - from});
  }

  const uint8_t* old_;
  const uint8_t* new_;
  int64_t oldLength_;
  int64_t newLength_;
  PlannerSettings s_;
  WindowIndex index_;
  int64_t recent_[2] = {kNoShift, kNoShift};
  BlockPlan plan_;
  std::vector<std::pair<int64_t, int64_t>> mended_;
};

}  // namespace

BlockPlan PlanBlocks(std::span<const uint8_t> oldTable, std::span<const uint8_t> newTable,
                     const PlannerSettings& settings, PlannerTick tick, void* tickContext) {
  return Planner(oldTable, newTable, settings).Run(tick, tickContext);
}

}  // namespace refontis::compact
