#pragma once

#include <functional>

class Dataset;

/**
 * The record loop of the export writers: from the dataset's current record to
 * its end, the article callback for each record, then the progress percentage
 * (the integer part of 100 / (recordCount / i); 0 when the count is unknown,
 * never a division by zero) with the cancel flag. A set flag stops the loop
 * after the current record. Returns whether the run was cancelled.
 */
bool WalkRecords(Dataset* dataset,
                 int recordCount,
                 const std::function<void()>& article,
                 const std::function<void(int percentage, bool& cancel)>& progress);
