// End-to-end cases of korvel's --manifest: the real binary runs in a fresh
// temporary folder holding the case's input files; standard output,
// standard error, the exit status and every file of the folder afterwards
// are compared byte for byte. A manifest is also fed to GNU parallel and
// read by a Slurm array task's line, as the manual shows.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "expected_texts.h"
#include "folder_case.h"
#include "korvel_process.h"
#include "test_util.h"

namespace korvel {

namespace {

// Every case runs korvel with only the stand-in `em` on PATH.
const Harness kHarness = {KORVEL_BINARY, KORVEL_SOURCE_DIR "/tests/e2e", {}};

// Three variables, the first referenced twice (once in another case), and
// three scenes.
const Files kInputs = {
    {"b.dat", "<#height# #squash#>\n#HEIGHT# #angle#\n"},
    {"b.arr", "height/squash/angle, 3\n1 2 3\n1.5 0.25 -1\n2 1 0.0005\n"},
};
// The two fixed columns come first, then each variable of b.dat once, in order of first use and as
// first spelled, so #HEIGHT# adds no second column.
const std::string kHeader = "frame\tscene\theight\tsquash\tangle\n";
// Cases pick kScenes[0] and kScenes[2] by index, so these stay in scene order. Values have three
// decimals unless /F changes that: the 0.0005 of b.arr becomes 0.001.
const Files kScenes = {
    {"b1.dat", "<1.000 2.000>\n1.000 3.000\n"},
    {"b2.dat", "<1.500 0.250>\n1.500 -1.000\n"},
    {"b3.dat", "<2.000 1.000>\n2.000 0.001\n"},
};
// AnUnchangedManifestIsLeftAsItIs cuts this string at its last "0.001", so that value has to stay
// the final one.
const std::string kRows =
    "1\tb1.dat\t1.000\t2.000\t3.000\n"
    "2\tb2.dat\t1.500\t0.250\t-1.000\n"
    "3\tb3.dat\t2.000\t1.000\t0.001\n";

// korvel prints its option messages in the order of the options, so those of appended options
// follow the three that start() begins with.
const std::vector<std::string> kArgs = {"/Db", "/Ab", "/C3"};

// What a run of kArgs prints up to its scene files, with `more` (the
// messages of the options after them) before the scans.
std::string start(const std::string& more) {
  // scans(4, 3) stands for the four references and three distinct variables of b.dat. Cases that
  // put an option before /Db or change the count spell their output out whole instead.
  return "Data-name:b.dat\nArrayfile:b.arr\nNumber of scenes requested:3\n" +
         more + scans(4, 3) + "\n";
}
const std::string kManifestMessage = "Manifest:m.tsv\n";
const std::string kGenerated = "3 datafiles generated.\n";

const FolderCase kRuns[] = {
    {"a plain run: one column per variable however often it is used",
     kArgs + std::vector<std::string>{"--manifest=m.tsv"}, kInputs,
     start(kManifestMessage) + kGenerated, "", 0,
     kScenes + Files{{"m.tsv", kHeader + kRows}}},
    {"--frames: the rows of those scenes only, in increasing order",
     {"--manifest", "m.tsv", "/Db", "/Ab", "/C3", "--frames=3,1"},
     kInputs,
     "Manifest:m.tsv\nData-name:b.dat\nArrayfile:b.arr\n"
     "Number of scenes requested:3\nFrames:3,1\n" +
         scans(4, 3) + "\n2 datafiles generated.\n",
     "",
     0,
     Files{kScenes[0], kScenes[2]} +
         Files{{"m.tsv", kHeader + "1\tb1.dat\t1.000\t2.000\t3.000\n"
                                   "3\tb3.dat\t2.000\t1.000\t0.001\n"}}},
    {"unchanged scene files have their rows",
     kArgs + std::vector<std::string>{"--manifest=m.tsv"},
     kInputs + kScenes,
     start(kManifestMessage) + kGenerated,
     "",
     0,
     {{"m.tsv", kHeader + kRows}}},
    {"the values as the scenes hold them with /F, names by a template",
     kArgs + std::vector<std::string>{"/F1", "--output=out/f%02d.pov",
                                      "--manifest=out/m.tsv"},
     kInputs + Files{{"out/", ""}},
     start("Decimals:1\nOutput-template:out/f%02d.pov\n"
           "Manifest:out/m.tsv\n") +
         kGenerated,
     "",
     0,
     {{"out/f01.pov", "<1.0 2.0>\n1.0 3.0\n"},
      {"out/f02.pov", "<1.5 0.3>\n1.5 -1.0\n"},
      {"out/f03.pov", "<2.0 1.0>\n2.0 0.0\n"},
      {"out/m.tsv", kHeader + "1\tout/f01.pov\t1.0\t2.0\t3.0\n"
                              "2\tout/f02.pov\t1.5\t0.3\t-1.0\n"
                              "3\tout/f03.pov\t2.0\t1.0\t0.0\n"}}},
    {"a backslash in a scene file's name is written \\\\",
     {"/Db", "/Ab", "/C1", "--output=a\\%d.x", "--manifest=m.tsv"},
     kInputs,
     "Data-name:b.dat\nArrayfile:b.arr\nNumber of scenes requested:1\n"
     "Output-template:a\\%d.x\nManifest:m.tsv\n" +
         scans(4, 3) + "\n1 datafiles generated.\n",
     "",
     0,
     {{"a\\1.x", kScenes[0].contents},
      {"m.tsv", kHeader + "1\ta\\\\1.x\t1.000\t2.000\t3.000\n"}}},
    {"a long name headed as first written, two that differ after the "
     "19th byte one variable",
     {"/Dl", "/Al", "/C1", "/Oo", "--manifest=m.tsv"},
     {{"l.dat", "#abcdefghijklmnopqrstuvwxyz# #abcdefghijklmnopqrsXX#"},
      {"l.arr", "abcdefghijklmnopqrs, 1\n1.5\n"}},
     "Data-name:l.dat\nArrayfile:l.arr\nNumber of scenes requested:1\n"
     "Output-name:o\nManifest:m.tsv\n" +
         scans(2, 1) + "\n1 datafiles generated.\n",
     "",
     0,
     {{"o1.dat", "1.500 1.500"},
      {"m.tsv",
       "frame\tscene\tabcdefghijklmnopqrstuvwxyz\n1\to1.dat\t1.500\n"}}},
    {"no C option: the header alone",
     {"/Db", "/Ab", "--manifest=m.tsv"},
     kInputs,
     "Data-name:b.dat\nArrayfile:b.arr\nManifest:m.tsv\n" + scans(4, 3) +
         "\n0 datafiles generated.\n",
     kNoCountWarning,
     0,
     {{"m.tsv", kHeader}}},
    {"a manifest that is there is replaced",
     kArgs + std::vector<std::string>{"--manifest=m.tsv"},
     kInputs + Files{{"m.tsv", "old"}}, start(kManifestMessage) + kGenerated,
     "", 0, kScenes + Files{{"m.tsv", kHeader + kRows}}},
    {"the manifest comes before the script: a missing old script fails after",
     kArgs + std::vector<std::string>{"--manifest=m.tsv", "/Sjob"}, kInputs,
     start("Manifest:m.tsv\nScript-name:job.bat\n") + kGenerated +
         "ScriptGenerator invoked, cooking new script file...\n"
         "Cannot open old script file.\nTerminating...\n",
     old_script_warning("job.bat", ENOENT) + file_error("job.bat", ENOENT), 253,
     kScenes + Files{{"m.tsv", kHeader + kRows}}},
    {"a scene file that cannot be written: no manifest",
     kArgs + std::vector<std::string>{"--manifest=m.tsv"},
     kInputs + Files{{"b2.dat/", ""}},
     start(kManifestMessage) + "Cannot open scene-file.\nTerminating...\n",
     file_error("b2.dat", EISDIR),
     10,
     {kScenes[0]}},
    {"a manifest in a folder that is not there, after the scene files",
     kArgs + std::vector<std::string>{"--manifest=no/m.tsv"}, kInputs,
     start("Manifest:no/m.tsv\n") + kGenerated +
         "Cannot open manifest.\nTerminating...\n",
     file_error("no/m.tsv", ENOENT), 10, kScenes},
    {"a manifest that is a folder",
     kArgs + std::vector<std::string>{"--manifest=m/"},
     kInputs + Files{{"m/", ""}},
     start("Manifest:m/\n") + kGenerated +
         "Cannot open manifest.\nTerminating...\n",
     file_error("m/", EISDIR), 10, kScenes},
    {"--manifest= without a name: a warning and no manifest",
     kArgs + std::vector<std::string>{"--manifest="}, kInputs,
     start("") + kGenerated,
     "korvel: warning: '--manifest=' has no value; write it after '=', as in "
     "--manifest=name\n",
     0, kScenes},
};

// Two entries sit on exact limits. With /F1 the tie 0.25 goes to 0.3, away from zero, where
// printf's usual rounding to even would give 0.2; scene and manifest must agree on it. Variable
// names count by their first 19 bytes: abcdefghijklmnopqrs in l.arr is just that long, so it
// supplies both references in l.dat.
TEST(ManifestEndToEndTest, Runs) {
  for (const FolderCase& c : kRuns) check_case(c, kHarness);
}

// /Sjob gives the script's name without its extension: job.bat is read as the old script and
// job.new is the new one, so a manifest may take neither name.
const Files kJob = kInputs + Files{{"job.bat", "render #.dat\n"}};
// The start of a run of kArgs, --manifest=NAME and /Sjob.
std::string job_start(const std::string& name) {
  // Fits only arguments with --manifest ahead of /Sjob, as messages follow option order; the
  // --script=job.sh case has them the other way round and uses start().
  return start("Manifest:" + name + "\nScript-name:job.bat\n");
}

// Refused manifest names: each before any scene file is written.
const FolderCase kRefusals[] = {
    {"the data file",
     kArgs + std::vector<std::string>{"--manifest=b.dat"},
     kInputs,
     start("Manifest:b.dat\n") +
         "Manifest b.dat would replace the data-file.\nTerminating...\n",
     "",
     10,
     {}},
    {"the array file by another path",
     kArgs + std::vector<std::string>{"--manifest=./b.arr"},
     kInputs,
     start("Manifest:./b.arr\n") +
         "Manifest ./b.arr would replace the array-file.\nTerminating...\n",
     "",
     10,
     {}},
    {"the old script",
     kArgs + std::vector<std::string>{"--manifest=job.bat", "/Sjob"},
     kJob,
     job_start("job.bat") +
         "Manifest job.bat would replace the old script.\nTerminating...\n",
     "",
     10,
     {}},
    {"the new script",
     kArgs + std::vector<std::string>{"--manifest=job.new", "/Sjob"},
     kJob,
     job_start("job.new") +
         "Manifest job.new would replace the new script.\nTerminating...\n",
     "",
     10,
     {}},
    {"the new script that --script names",
     kArgs + std::vector<std::string>{"--script=job.sh", "--manifest=job.new"},
     kInputs + Files{{"job.sh", "render #.dat\n"}},
     start("Script-name:job.sh\nManifest:job.new\n") +
         "Manifest job.new would replace the new script.\nTerminating...\n",
     "",
     10,
     {}},
    {"a scene file of the run",
     kArgs + std::vector<std::string>{"--manifest=b3.dat"},
     kInputs,
     start("Manifest:b3.dat\n") +
         "Manifest b3.dat would replace a scene-file.\nTerminating...\n",
     "",
     10,
     {}},
    {"a link to a scene file not there yet",
     kArgs + std::vector<std::string>{"--manifest=m.tsv"},
     kInputs + Files{link_file("m.tsv", "b2.dat")},
     start(kManifestMessage) +
         "Manifest m.tsv would replace a scene-file.\nTerminating...\n",
     "",
     10,
     {}},
    {"the file of a scene that the --frames leave out",
     kArgs + std::vector<std::string>{"--frames=1-2", "--manifest=b3.dat"},
     kInputs,
     start("Frames:1-2\nManifest:b3.dat\n") +
         "Manifest b3.dat would replace a scene-file.\nTerminating...\n",
     "",
     10,
     {}},
    {"a template's name of a scene not written, read back through it",
     {"/Db", "/Ab", "/C3", "--output=f%03d.pov", "--frames=1",
      "--manifest=f002.pov"},
     kInputs,
     "Data-name:b.dat\nArrayfile:b.arr\nNumber of scenes requested:3\n"
     "Output-template:f%03d.pov\nFrames:1\nManifest:f002.pov\n" +
         scans(4, 3) +
         "\nManifest f002.pov would replace a scene-file.\nTerminating...\n",
     "",
     10,
     {}},
    {"the new script named at the prompt: refused by the new script",
     kArgs + std::vector<std::string>{"--manifest=job.new", "/S"},
     kJob,
     start("Manifest:job.new\nNo script-name, using STDIN...\n") + kGenerated +
         "ScriptGenerator invoked, cooking new script file...\n"
         "Give name for script, no extension:Creating new script job.new\n"
         "New script job.new would replace the manifest.\nTerminating...\n",
     "",
     253,
     kScenes + Files{{"job.new", kHeader + kRows},
                     {"em-args", "job.bat\n"},
                     {"em-stdin", ""}},
     {.stdin_bytes = "job\n"}},
};

// All entries but the last stop with status 10 after the scans and leave the folder as it was.
// Files are compared, not spellings: ./b.arr is the array file, and m.tsv is b2.dat through a link
// whose target does not exist yet. Scenes left out by --frames count too, so f002.pov is refused
// though only scene 1 is wanted. A script name typed at the prompt comes after the manifest is
// written, so there the new script is refused, with status 253, and the manifest stays.
TEST(ManifestEndToEndTest, NoManifestReplacesAnInputOrAnotherOutput) {
  for (const FolderCase& c : kRefusals) check_case(c, kHarness);
}

TEST(ManifestEndToEndTest, AnUnchangedManifestIsLeftAsItIs) {
  // This has to come first: the file names below are relative, while run_korvel gets dir.path(),
  // so both must mean the same current folder.
  ScopedTempDir dir;
  for (const File& file : kInputs) write_file(file.name, file.contents);
  KorvelRun run;
  run.args = kArgs + std::vector<std::string>{"--manifest=m.tsv"};
  ASSERT_EQ(0, run_korvel(dir.path(), run).status);
  struct stat first;
  ASSERT_EQ(0, ::stat("m.tsv", &first));
  ::usleep(20000);  // so that a write would move the time stamps

  ASSERT_EQ(0, run_korvel(dir.path(), run).status);
  struct stat again;
  ASSERT_EQ(0, ::stat("m.tsv", &again));
  // The inode gives away a file swapped for a new one, and the modification time one rewritten in
  // place with the same bytes.
  EXPECT_EQ(first.st_ino, again.st_ino);
  EXPECT_EQ(first.st_mtim.tv_sec, again.st_mtim.tv_sec);
  EXPECT_EQ(first.st_mtim.tv_nsec, again.st_mtim.tv_nsec);
  EXPECT_EQ(kHeader + kRows, folder_contents(".")["m.tsv"]);

  // Only the last value changes, from 0.0005 to 9, so the third row must now end in 9.000 and the
  // rest of the manifest stay the same.
  write_file("b.arr", "height/squash/angle, 3\n1 2 3\n1.5 0.25 -1\n2 1 9\n");
  ASSERT_EQ(0, run_korvel(dir.path(), run).status);
  ASSERT_EQ(0, ::stat("m.tsv", &again));
  // The numbers are sure to differ only if the new file is made while the old one still exists, as
  // when it is renamed over it; deleting the old file first could free its inode for reuse.
  EXPECT_NE(first.st_ino, again.st_ino);
  EXPECT_EQ(kHeader + kRows.substr(0, kRows.rfind("0.001")) + "9.000\n",
            folder_contents(".")["m.tsv"]);
}

// The sweep example in its POV-Ray form, as docs/make_sweep_sheet.sh runs
// it: korvel-keys' array file and manifest, then korvel's manifest, whose
// columns follow ball.pov, not the array file.
TEST(ManifestEndToEndTest, TheSweepExampleInItsPovrayForm) {
  ScopedTempDir dir;
  write_file("sweep.key", example("sweep.key"));
  write_file("ball.pov", example("ball.pov"));
  KorvelRun keys;
  // korvel-keys has to run first, since it makes the sweep.arr that korvel reads below.
  keys.program = KORVEL_KEYS_BINARY;
  keys.args = {"--manifest=sweep.tsv", "sweep.key"};
  ASSERT_EQ(0, run_korvel(dir.path(), keys).status);
  KorvelRun run;
  run.args = {"--data=ball.pov", "--array=sweep.arr", "--count=all",
              "--comments=povray", "--manifest=ball.tsv"};
  const KorvelResult got = run_korvel(dir.path(), run);
  EXPECT_EQ(0, got.status);
  EXPECT_EQ(
      "Data-name:ball.pov\nArrayfile:sweep.arr\nNumber of scenes "
      "requested:all\nUsing POV-Ray comment rules...\nManifest:ball.tsv\n" +
          scans(2, 2) + "\n9 datafiles generated.\n",
      got.output);
  // `want` holds what both runs left in the folder; the expected texts are built below and
  // compared with its entries.
  std::map<std::string, std::string> want = folder_contents(".");
  const std::string scene = example("ball.pov");
  // ball.pov must contain this exact text: if find() returned npos, replace() would throw
  // std::out_of_range. Height stands before radius here, which sets the column order of ball.tsv.
  const std::string sphere = "<0, #height#, 0>, #radius#";
  // korvel-keys' manifest has the short form, 0.5, and korvel's the three decimals of the scenes,
  // 0.500. An index must mean the same number in both forms.
  const char* radii[] = {"0.5", "0.75", "1"};
  const char* heights[] = {"1", "1.5", "2"};
  const char* radius_texts[] = {"0.500", "0.750", "1.000"};
  const char* height_texts[] = {"1.000", "1.500", "2.000"};
  std::string sweep = "frame\tradius\theight\n";
  std::string manifest = "frame\tscene\theight\tradius\n";
  // Height changes fastest: r = 1 and h = 2 give frame 3 * 1 + 2 + 1 = 6, with radius 0.75 and
  // height 2, so ball6.pov holds "<0, 2.000, 0>, 0.750".
  for (int r = 0; r < 3; ++r) {
    for (int h = 0; h < 3; ++h) {
      const std::string n = std::to_string(3 * r + h + 1);
      sweep += n + "\t" + radii[r] + "\t" + heights[h] + "\n";
      manifest += n + "\tball" + n + ".pov\t" + height_texts[h] + "\t" +
                  radius_texts[r] + "\n";
      std::string text = scene;
      text.replace(
          text.find(sphere), sphere.size(),
          std::string("<0, ") + height_texts[h] + ", 0>, " + radius_texts[r]);
      EXPECT_EQ(text, want["ball" + n + ".pov"]) << n;
    }
  }
  EXPECT_EQ(sweep, want["sweep.tsv"]);
  EXPECT_EQ(manifest, want["ball.tsv"]);
  EXPECT_EQ(14u, want.size());  // 2 inputs, the array file, 9 scenes, 2
}

// Runs `command` with sh in the current folder; returns its standard
// output, or "failed" when it does not end with status 0.
std::string shell_output(const std::string& command) {
  std::string output;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return "failed";
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
    output.append(buffer, n);
  }
  // pclose waits for the shell and returns 0 only if it exited with 0. For a pipeline that is the
  // last command's status, so a failure earlier in it shows only in the output.
  return ::pclose(pipe) == 0 ? output : "failed: " + output;
}

// GNU parallel reads the columns by their names, and a Slurm array task
// finds its row by its task id, as korvel.1 shows.
TEST(ManifestEndToEndTest, FeedsGnuParallelAndASlurmArrayTask) {
  ScopedTempDir dir;
  for (const File& file : kInputs) write_file(file.name, file.contents);
  KorvelRun run;
  // Leaving out frame 1 sets frame numbers apart from row positions: the first row is frame 2. The
  // first recipe below looks up the frame number, the chunk recipe counts rows.
  run.args =
      kArgs + std::vector<std::string>{"--frames=2-3", "--manifest=m.tsv"};
  ASSERT_EQ(0, run_korvel(dir.path(), run).status);
  // The task ids, then each task's row and scene.
  EXPECT_EQ("2,3\n", shell_output("tail -n +2 m.tsv | cut -f1 | paste -sd, -"));
  // awk compares the first column with the task id, so the header row matches no number. The
  // doubled backslashes let awk and printf see \t and \n.
  const std::string task =
      "row=$(awk -F'\\t' -v id=\"$SLURM_ARRAY_TASK_ID\" '$1 == id' m.tsv); "
      "scene=$(printf '%s\\n' \"$row\" | cut -f2); "
      "echo \"$SLURM_ARRAY_TASK_ID $scene\"";
  EXPECT_EQ(
      "2 b2.dat\n3 b3.dat\n",
      shell_output("for SLURM_ARRAY_TASK_ID in 2 3; do " + task + "; done"));
  // The manual's frame.sbatch, a chunk of K rows a task, with echo for the
  // renderer: every row once, in its task.
  const std::string chunk =
      "k=$K; first=$(( (SLURM_ARRAY_TASK_ID - 1) * k + 2 )); "
      "tail -n +\"$first\" m.tsv | head -n \"$k\" | { status=0; "
      "while IFS=\"$(printf '\\t')\" read -r frame scene rest; do "
      "echo \"$SLURM_ARRAY_TASK_ID $frame $scene\"; code=$?; "
      "[ \"$status\" -eq 0 ] && status=$code; done; exit \"$status\"; }";
  // With K=1, task 2 starts at line (2 - 1) * 1 + 2 = 3 of the file, which is frame 3; the 2 steps
  // over the header. `status` keeps the first nonzero code, so a later row that succeeds cannot
  // hide a failure.
  EXPECT_EQ("1 2 b2.dat\n2 3 b3.dat\n",
            shell_output("K=1; for SLURM_ARRAY_TASK_ID in 1 2; do " + chunk +
                         "; done"));
  EXPECT_EQ("1 2 b2.dat\n1 3 b3.dat\n",
            shell_output("K=2; SLURM_ARRAY_TASK_ID=1; " + chunk));
  // Comes after the Slurm checks so that they run without GNU parallel too; GTEST_SKIP returns
  // from the test at once.
  if (std::system("parallel --version >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "GNU parallel is not installed";
  }
  // -k keeps the output in row order whichever job ends first. --header : names the columns from
  // the first line, so {angle} is found although squash is passed over. The quotes hide the
  // redirection from the shell that starts parallel.
  EXPECT_EQ(
      "2 b2.dat height=1.500 angle=-1.000\n"
      "3 b3.dat height=2.000 angle=0.001\n",
      shell_output("parallel -k --colsep '\\t' --header : "
                   "echo {frame} {scene} height={height} "
                   "angle={angle} '2>{frame}.log' :::: m.tsv"));
  // The quoted redirection reaches each job's own command.
  EXPECT_TRUE(std::filesystem::exists("2.log"));
  EXPECT_TRUE(std::filesystem::exists("3.log"));
}

}  // namespace

}  // namespace korvel
