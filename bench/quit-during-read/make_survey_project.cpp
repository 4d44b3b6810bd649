// Makes the survey project the screen-show table uses (ScreenShowTable.hpp:
// ROWS rows x 12 columns, 60,000 codings) in FOLDER, for run-quit-bench; not
// a benchmark. Prints the package's path.
//
//   make_survey_project FOLDER ROWS

#include "OrraStudio/tests/ui/ScreenShowTable.hpp"

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_survey_project FOLDER ROWS\n");
        return 2;
    }
    const orra::testing::SurveyProject survey(argv[1], std::stoi(argv[2]));
    std::printf("%s\n", survey.package.c_str());
    return 0;
}
