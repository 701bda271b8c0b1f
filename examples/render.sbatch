#!/bin/bash
# A Slurm job array that renders one frame per task: task N runs line N of
# a new script of one command per frame (render.new by default), in the
# folder sbatch was called from, which every node must see. Submit it from
# there with one task per line (--wait: sbatch returns when every task has
# ended, with status 0 only when all succeeded):
#
#   sbatch --wait --array=1-"$(wc -l < render.new)" render.sbatch render.new
#
#SBATCH --job-name=korvel-render
#SBATCH --ntasks=1
#SBATCH --cpus-per-task=1
#SBATCH --output=render-%a.log
set -euo pipefail
script=${1:-render.new}
task=${SLURM_ARRAY_TASK_ID:-}
case $task in
'' | *[!0-9]* | 0)
  echo "render.sbatch: run it as a task of a job array (sbatch --array)" >&2
  exit 2
  ;;
esac
cd "${SLURM_SUBMIT_DIR:-.}"
line=$(sed -n "${task}p" "$script")
if [ -z "$line" ]; then
  echo "render.sbatch: $script has no line $task" >&2
  exit 2
fi
exec sh -c "$line"
