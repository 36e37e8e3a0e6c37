// The compact table analysis: difference areas near the smallest this patch format allows, for
// the maker-side tool (the updater keeps to the default analyses and never links this).
#pragma once

#include "otf/tag_object.h"
#include "patch/compact/block_planner.h"
#include "patch/sabun_data.h"

namespace refontis::compact {

// Fills `record` like the default analyses do (record fields from the new table, blocks,
// encoded area), with blocks chosen by PlanBlocks. Fits CMakeSabunData::tableAnalysis.
bool AnalyseCompact(CSabunTagObject& record, const CTagObject& oldTable, const CTagObject& newTable,
                    const AnalysisProgress& progress);

// The same with chosen planner settings (for measurements and tests).
bool AnalyseCompactWith(CSabunTagObject& record, const CTagObject& oldTable,
                        const CTagObject& newTable, const AnalysisProgress& progress,
                        const PlannerSettings& settings);

}  // namespace refontis::compact
