/* The least work a driver can do per row: parse Xero's XML replies with
 * libxml2 and copy out the text of every element that holds text, counting
 * the elements named RECORD as rows. Prints one JSON line:
 *   cv_bench_xmlfloor RECORD FILE...
 * The files are read into memory before the clock starts. */
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <stdlib.h>

#include "common.h"

static long g_rows;
static long long g_bytes;

static void walk(xmlNodePtr n, const xmlChar* record) {
    for (; n; n = n->next) {
        if (n->type != XML_ELEMENT_NODE) continue;
        if (xmlStrEqual(n->name, record)) ++g_rows;
        int leaf = 1;
        for (xmlNodePtr c = n->children; c; c = c->next)
            if (c->type == XML_ELEMENT_NODE) leaf = 0;
        if (leaf) {
            xmlChar* text = xmlNodeGetContent(n);
            if (text) g_bytes += xmlStrlen(text);
            xmlFree(text);
        } else {
            walk(n->children, record);
        }
    }
}

static char* slurp(const char* path, long* size) {
    FILE* f = fopen(path, "rb");
    if (!f) return NULL;
    fseek(f, 0, SEEK_END);
    *size = ftell(f);
    fseek(f, 0, SEEK_SET);
    char* data = malloc((size_t)*size + 1);
    if (data && fread(data, 1, (size_t)*size, f) != (size_t)*size) {
        free(data);
        data = NULL;
    }
    fclose(f);
    return data;
}

int main(int argc, char** argv) {
    if (argc < 3) {
        fprintf(stderr, "usage: %s RECORD FILE...\n", argv[0]);
        return 2;
    }
    int files = argc - 2;
    char** data = calloc((size_t)files, sizeof *data);
    long* sizes = calloc((size_t)files, sizeof *sizes);
    long long total = 0;
    for (int i = 0; i < files; ++i) {
        data[i] = slurp(argv[i + 2], &sizes[i]);
        if (!data[i]) {
            fprintf(stderr, "cannot read %s\n", argv[i + 2]);
            return 1;
        }
        total += sizes[i];
    }
    xmlInitParser();
    const xmlChar* record = (const xmlChar*)argv[1];
    double cpu0 = cpu_seconds(), wall0 = wall_seconds();
    for (int i = 0; i < files; ++i) {
        xmlDocPtr doc = xmlReadMemory(data[i], (int)sizes[i], NULL, NULL, XML_PARSE_NONET);
        if (!doc) {
            fprintf(stderr, "cannot parse %s\n", argv[i + 2]);
            return 1;
        }
        walk(xmlDocGetRootElement(doc), record);
        xmlFreeDoc(doc);
    }
    double cpu = cpu_seconds() - cpu0, wall = wall_seconds() - wall0;
    printf(
        "{\"rows\": %ld, \"xml_bytes\": %lld, \"text_bytes\": %lld, \"wall\": %.6f, "
        "\"cpu\": %.6f, \"peak_kb\": %ld}\n",
        g_rows, total, g_bytes, wall, cpu, status_kb("VmHWM"));
    for (int i = 0; i < files; ++i) free(data[i]);
    free(data);
    free(sizes);
    xmlCleanupParser();
    return 0;
}
