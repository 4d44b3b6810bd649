#pragma once

// Umbrella header of the import and statistics engine.

#include "VantrelCore/support/Files.hpp"
#include "VantrelCore/support/ISODate.hpp"
#include "VantrelCore/support/JSON.hpp"
#include "VantrelCore/support/JSONWriter.hpp"
#include "VantrelCore/support/NumberParsing.hpp"
#include "VantrelCore/support/NumberText.hpp"
#include "VantrelCore/support/Text.hpp"
#include "VantrelCore/support/TextEncoding.hpp"
#include "VantrelCore/support/ThreadPool.hpp"
#include "VantrelCore/support/UUID.hpp"
#include "VantrelCore/support/UserFacingError.hpp"

#include "VantrelCore/dataset/Cell.hpp"
#include "VantrelCore/dataset/DataVariable.hpp"
#include "VantrelCore/dataset/DatasetJSON.hpp"
#include "VantrelCore/dataset/ImportReadiness.hpp"
#include "VantrelCore/dataset/ImportedDataset.hpp"
#include "VantrelCore/dataset/MissingValue.hpp"
#include "VantrelCore/dataset/VariableKind.hpp"

#include "VantrelCore/import/CSVImporter.hpp"
#include "VantrelCore/import/CSVParser.hpp"
#include "VantrelCore/import/ColumnScan.hpp"
#include "VantrelCore/import/ImportReadinessBuilder.hpp"
#include "VantrelCore/import/TableLimits.hpp"
#include "VantrelCore/import/VariableClassifier.hpp"
