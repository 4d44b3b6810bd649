#pragma once

// The project model: the ".vorra" project package, its area files and records.

#include "project-model/package/AreaFile.hpp"
#include "project-model/package/OrraProjectArchive.hpp"
#include "project-model/package/OrraProjectDatasetStore.hpp"
#include "project-model/package/OrraProjectError.hpp"
#include "project-model/package/OrraProjectManifest.hpp"
#include "project-model/package/OrraStudyDesign.hpp"

#include "project-model/pipeline/OrraPipeline.hpp"
#include "project-model/roles/OrraVariableStrand.hpp"
#include "project-model/quant/OrraQuantSettings.hpp"

#include "project-model/settings/InMemorySettingsStore.hpp"
#include "project-model/settings/SettingsStore.hpp"

#include "project-model/field/OrraFieldRecords.hpp"
#include "project-model/field/OrraFieldScreen.hpp"
#include "project-model/field/OrraFieldWorkspace.hpp"
#include "project-model/field/OrraFieldWorkspaceStore.hpp"

#include "project-model/qual/OrraQualHandoffBundle.hpp"
#include "project-model/qual/OrraQualHandoffImporter.hpp"
#include "project-model/qual/OrraQualHandoffRecords.hpp"
#include "project-model/qual/OrraQualResponseRef.hpp"
#include "project-model/qual/OrraQualTrustworthiness.hpp"
#include "project-model/qual/OrraQualWorkspace.hpp"
#include "project-model/qual/OrraQualWorkspaceStore.hpp"

#include "project-model/integration/OrraIntegrationStepRecords.hpp"
#include "project-model/integration/OrraIntegrationWorkspace.hpp"
#include "project-model/integration/OrraJointDisplay.hpp"
#include "project-model/integration/OrraJointDisplayBuilder.hpp"

#include "project-model/ai/OrraQualAISuggestion.hpp"
#include "project-model/ai/OrraQualAISuggestionStore.hpp"
#include "project-model/ai/OrraQualLocalSuggestEngine.hpp"

#include "project-model/report/OrraReportComposer.hpp"
#include "project-model/report/OrraReportWorkspace.hpp"
#include "project-model/report/OrraReportWorkspaceStore.hpp"
