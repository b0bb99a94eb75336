// What the room loads of one generation share, handed to each load explicitly: the decoded sheets,
// the parsed room files and the textures already found for sheet cells. Released all together.
#pragma once

#include "render/cellCrops.h"
#include "tilemap/documentStore.h"
#include "tilemap/sheetStore.h"

struct LoadContext {
    SheetStore sheets;
    DocumentStore documents;
    CellCrops crops;

    // Frees every decoded sheet and parsed file and forgets every cell.
    void release() {
        sheets.release();
        documents.release();
        crops.release();
    }
};
