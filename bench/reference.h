// reference: the scene file and new script texts that a run should give,
// made the plainest way, one byte and one reference at a time, so that the
// bench can check Korvel's output against a method that shares none of its
// code.
#ifndef KORVEL_BENCH_REFERENCE_H_
#define KORVEL_BENCH_REFERENCE_H_

#include <cstdint>
#include <string>

#include "workloads.h"

// "%.3f" with halves rounded away from zero, from glibc's exact digits.
std::string reference_value_text(float value);

// The base name of scene `scene` ("frame12"), without the O option's cut
// losing digits: the workloads use no leading zeros.
std::string reference_base_name(const Workload& w, std::int64_t scene);

// The text of scene `scene` of workload `w`.
std::string reference_scene_text(const Workload& w, std::int64_t scene);

// The new script of workload `w`: the old script once per scene, each '#'
// replaced by the scene's base name.
std::string reference_new_script(const Workload& w);

#endif  // KORVEL_BENCH_REFERENCE_H_
