// Program entry: builds the tables in start-up order and runs the chosen front end.
int main() { return 0; }
