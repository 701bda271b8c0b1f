// Texts that Korvel prints, written once for every test that expects them.
#ifndef KORVEL_TESTS_EXPECTED_TEXTS_H_
#define KORVEL_TESTS_EXPECTED_TEXTS_H_

#include <string>

inline const std::string kUsage =
    "\n                 Korvel, v1.3 1990\n\n"
    "Usage: Korvel (+-/) /Aname /Dname /Ccount /Oname [/Sname /I]\n\n"
    "    /Aname  = Filename for Array file, without extension\n"
    "    /Dname  = Filename for Data file, without extension\n"
    "    /Ccount = Required scene count\n"
    "    /Oname  = Filename for output file, without extension\n"
    "    /Sname  = Old script file, for ScriptGenerator\n"
    "    /NA     = Output-name:name001.dat\n"
    "    /NN     = Output-name:name1.dat\n"
    "    /I{}    = Do not replace inside comments,{=start letter,}=end "
    "letter\n"
    "              You can also define raytracer, for example "
    "/IDKB,/IVORT,/IQRT\n";

inline const std::string kDefaultArray = "Using default array-name:array.arr\n";
inline const std::string kNoVariables =
    "No variables or one REPLACE MARK found from "
    "data-file...Terminating...\n";
inline const std::string kZeroScenes =
    "Number of scenes cannot be 0 ! Terminating...\n";
inline const std::string kOutOfRange =
    "Number of scenes out of range ! Terminating...\n";

// The messages of the two scans.
inline std::string scans(int found, int real) {
  return std::to_string(found) +
         " Variables found from data-file after quick scan...\n" +
         std::to_string(real) +
         " real variables found from data-file (duplicates not included)\n";
}

#endif  // KORVEL_TESTS_EXPECTED_TEXTS_H_
