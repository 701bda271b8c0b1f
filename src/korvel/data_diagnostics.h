// data_diagnostics: the diagnostics that point into the data file, on
// standard error as "korvel: FILE:LINE:COLUMN: WHAT": the lines that the
// end of a run names at bytes of the data file or at a variable's first
// reference, and the hint for a POV-Ray scene read with '#' as its REPLACE
// MARK. Positions are counted only here, once the run has ended.
#ifndef KORVEL_KORVEL_DATA_DIAGNOSTICS_H_
#define KORVEL_KORVEL_DATA_DIAGNOSTICS_H_

#include <iosfwd>
#include <string_view>

#include "korvel/scene_syntax.h"
#include "korvel/status.h"

namespace korvel {

// Writes to `err` the lines of `end` (its DataFileNotes) in the data file
// `name` holding `data`, a variable's line at the opening mark of its first
// reference as `syntax` reads them; then, with the REPLACE MARK '#', a line at
// the first POV-Ray directive (first_povray_directive), if any, telling to mark
// references with another character and to read POV-Ray's comments, by the
// letter options "/R@ /P" or, with `long_options`, "--mark=@
// --comments=povray". A variable's note needs data that `syntax` has read whole
// without ending the run.
void report_data_end(const DataEnd& end, std::string_view name,
                     std::string_view data, const SceneSyntax& syntax,
                     bool long_options, std::ostream& err);

}  // namespace korvel

#endif  // KORVEL_KORVEL_DATA_DIAGNOSTICS_H_
