#!/bin/bash
# A Slurm job array that renders a chunk of frames per task: task T runs
# lines (T-1)*K+1 to T*K of a new script of one command per frame
# (render.new by default), K being the second argument (default 1), in
# the folder sbatch was called from, which every node must see. Every line
# of the chunk runs even after one fails; the task's status is the first
# failure's. Submit it from there with one task per chunk (--wait: sbatch
# returns when every task has ended, with status 0 only when all
# succeeded):
#
#   lines=$(wc -l < render.new)
#   sbatch --wait --array=1-"$(( (lines + K - 1) / K ))" render.sbatch render.new K
#
# Slurm refuses an array whose largest task id is MaxArraySize or more
# (1001 by default): choose K = ceil(lines / (MaxArraySize - 1)), as
# `scontrol show config | grep -E 'MaxArraySize|max_array_tasks'` gives it.
#
#SBATCH --job-name=korvel-render
#SBATCH --ntasks=1
#SBATCH --cpus-per-task=1
#SBATCH --output=render-%a.log
set -uo pipefail
script=${1:-render.new}
chunk=${2:-1}
task=${SLURM_ARRAY_TASK_ID:-}
case $task in
'' | *[!0-9]* | 0)
  echo "render.sbatch: run it as a task of a job array (sbatch --array)" >&2
  exit 2
  ;;
esac
case $chunk in
'' | *[!0-9]* | 0)
  echo "render.sbatch: the chunk size must be a whole number from 1: '$chunk'" >&2
  exit 2
  ;;
esac
cd "${SLURM_SUBMIT_DIR:-.}" || exit 2
first=$(((task - 1) * chunk + 1))
last=$((task * chunk))
status=0
ran=0
number=0
while IFS= read -r line || [ -n "$line" ]; do
  number=$((number + 1))
  ((number < first)) && continue
  ((number > last)) && break
  ran=$((ran + 1))
  sh -c "$line" </dev/null
  code=$?
  ((code != 0 && status == 0)) && status=$code
done <"$script"
if ((ran == 0)); then
  echo "render.sbatch: $script has no line $first" >&2
  exit 2
fi
exit "$status"
