// Writes the headless game's item models and selection meshes for an item
// definition file into a content folder:
//   contentgen <editoritems.txt> <content folder>
#include <stdio.h>

#include <fstream>
#include <sstream>
#include <string>

#include "standin/contentgen/contentmodels.h"

int main(int argc, char** argv)
{
    if (argc != 3)
    {
        fprintf(stderr, "usage: contentgen <editoritems.txt> <content folder>\n");
        return 2;
    }
    std::ifstream file(argv[1], std::ios::binary);
    if (!file)
    {
        fprintf(stderr, "contentgen: cannot read %s\n", argv[1]);
        return 2;
    }
    std::ostringstream text;
    text << file.rdbuf();
    std::vector<contentgen::ContentModel> models;
    std::string error;
    if (!contentgen::PlanContentModels(text.str(), &models, &error) ||
        !contentgen::WriteContentModels(models, argv[2], &error))
    {
        fprintf(stderr, "contentgen: %s\n", error.c_str());
        return 1;
    }
    printf("contentgen: %u models written below %s\n", unsigned(models.size()), argv[2]);
    return 0;
}
