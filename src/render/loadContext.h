// What the room loads of one generation share, handed to each load explicitly: where the room being
// loaded sits (which fixes its layers' cells), the decoded sheets, the parsed room files and their templates (with
// the pictures their layers found) and the budget of what the rooms may build. Released all
// together when the generation ends.
#pragma once

#include <cstdint>
#include <random>

#include "core/random.h"
#include "tilemap/buildBudget.h"
#include "tilemap/documentStore.h"
#include "tilemap/layerPictures.h"
#include "tilemap/roomTemplate.h"
#include "tilemap/sheetStore.h"

struct LoadContext {
    // Where the room being loaded sits: its layers' cells are drawn from this and their places in the
    // room. A context of its own stands for cell (0, 0) of a dungeon of a random seed.
    RoomOrigin room{randomSeed(), 0, 0};
    SheetStore sheets;
    DocumentStore documents;
    // Each parsed room file read into tiles once.
    RoomTemplates templates;
    // What the rooms of the generation may still build.
    BuildBudget budget;

    // Frees every decoded sheet and parsed file and forgets every template.
    void release() {
        // The readers of the documents prepare sheets: they are stopped first.
        documents.release();
        sheets.release();
        templates.release();
        budget.reset();
        pictures = nullptr;
    }
    // Readies the context for a load whose layers show pictures of `target`: the templates of a
    // context that served other pictures are forgotten first, since they name pictures of those.
    void serve(const LayerPictures& target) {
        if (pictures != nullptr && pictures != &target) templates.release();
        pictures = &target;
    }
    // The pixels one generation may decode; releases what is held.
    void setDecodeBudget(std::uint64_t pixels) {
        release();
        sheets.setDecodeBudget(pixels);
    }

private:
    const LayerPictures* pictures = nullptr;  // those the templates' pictures belong to
};
