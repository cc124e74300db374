/*
 * Drives the record loop of the export writers over a Dataset, calling the article and progress
 * callbacks for each record until the data ends or a callback sets the cancel flag.
 */
#include "export/record_walk.h"

#include "table/dataset.h"

bool WalkRecords(Dataset* dataset,
                 int recordCount,
                 const std::function<void()>& article,
                 const std::function<void(int percentage, bool& cancel)>& progress)
{
    bool cancel = false;
    if (dataset == nullptr) {
        return cancel;
    }
    for (int i = 1; !dataset->Eof() && !cancel; ++i) {
        if (article) {
            article();
        }
        // Example: 200 records at i = 50 give 200 / 50 = 4, then 100 / 4 = 25 percent.
        const int percentage = recordCount > 0 ? static_cast<int>(100.0 / (static_cast<double>(recordCount) / i)) : 0;
        if (progress) {
            progress(percentage, cancel);
        }
        dataset->Next();
    }
    return cancel;
}
