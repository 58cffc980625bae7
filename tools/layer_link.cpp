// Linked with the whole of one layer library and nothing above it: the link is the check.
int main()
{
    return 0;
}
